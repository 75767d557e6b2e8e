/*
 * Keeps name=value lines in a two-column table. SetStrings fills it and Strings reads it back row
 * by row, while InsertRow, DeleteRow and the key handler edit single rows. Cell edits reach
 * changed() through itemChanged. Bulk changes run under a signal blocker so that connection does
 * not fire once per cell, and a single changed() follows.
 */
#include "framework/gui/ValueListEditor.h"

#include "framework/text/Translation.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace qv {

TValueListEditor::TValueListEditor(QWidget *parent) : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({QString::fromStdString(Translate("Key")), QString::fromStdString(Translate("Value"))});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTableWidget::itemChanged, this, &TValueListEditor::changed);
}

TStringList TValueListEditor::Strings() const
{
    TStringList lines;
    for (int row = 0; row < rowCount(); ++row)
        lines.Add(Name(row) + TStringList::NameValueSeparator + Value(row));
    return lines;
}

void TValueListEditor::SetStrings(const TStringList &lines)
{
    {
        const QSignalBlocker blocker(this);
        setRowCount(0);
        for (int i = 0; i < lines.Count(); ++i) {
            insertRow(i);
            SetRow(i, lines.Names(i), lines.ValueFromIndex(i));
        }
    }
    emit changed();
}

std::string TValueListEditor::Name(int row) const
{
    const QTableWidgetItem *cell = item(row, 0);
    return cell ? cell->text().toStdString() : std::string();
}

std::string TValueListEditor::Value(int row) const
{
    const QTableWidgetItem *cell = item(row, 1);
    return cell ? cell->text().toStdString() : std::string();
}

void TValueListEditor::SetRow(int row, const std::string &name, const std::string &value)
{
    setItem(row, 0, new QTableWidgetItem(QString::fromStdString(name)));
    setItem(row, 1, new QTableWidgetItem(QString::fromStdString(value)));
}

void TValueListEditor::InsertRow(int row)
{
    // Out-of-range positions are pulled in: -1 inserts at the top, and 10 on a three-row table
    // appends at position 3.
    row = std::clamp(row, 0, rowCount());
    {
        const QSignalBlocker blocker(this);
        insertRow(row);
        SetRow(row, "", "");
    }
    // This runs after the blocker has ended, so the current-cell signals still go out.
    setCurrentCell(row, 0);
    emit changed();
}

void TValueListEditor::DeleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    removeRow(row);
    emit changed();
}

void TValueListEditor::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        // With no current row, the new row is appended.
        InsertRow(row < 0 ? rowCount() : row);
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        DeleteRow(row);
        return;
    }
    // Appends only below a last row that has a name, so holding Down does not stack up empty rows.
    // On an empty table, row and rowCount() - 1 are both -1, so Down adds the first row.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && row == rowCount() - 1 &&
        (row < 0 || !Name(row).empty())) {
        InsertRow(rowCount());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace qv
