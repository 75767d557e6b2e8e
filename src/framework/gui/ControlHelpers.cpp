/*
 * Lets form code treat Qt widgets as bound input controls. It tells whether a control holds a
 * value, names a control for messages from its buddy labels and enclosing group box, finds and
 * moves item-view rows by an id column, brings a control to the front through its tab pages, and
 * passes a click on a caption to its check box. ControlVisible and FocusControlOnForm both walk
 * the parent chain up to the window, and count a hidden widget that is a QTabWidget page as shown.
 * Every row helper goes through GetItemId, so an idColumn below zero makes row positions the ids
 * throughout.
 */
#include "framework/gui/ControlHelpers.h"

#include "framework/values/TypedValue.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ValueListEditor.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

namespace qv {

namespace {

// A text of blanks only counts as empty, so a line edit holding "  " has no value.
bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A caption as the user reads it: accelerator marks gone, blanks trimmed.
std::string readableCaption(const QString &text)
{
    QString result;
    // A '&' drops out and the character after it is kept as text, so "Sa&ve" reads "Save" and
    // "&&x" reads "&x"; a lone '&' at the very end stays, because nothing follows it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result.trimmed().toStdString();
}

// The tab page a widget is, when it is one.
QTabWidget *tabWidgetOfPage(QWidget *widget)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is that stack
    // and the stack's parent is the tab widget; any other widget gives nullptr.
    auto *stack = qobject_cast<QStackedWidget *>(widget->parentWidget());
    return stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
}

bool rowSelected(QAbstractItemView *view, int row)
{
    // A view without a selection model has no selected row; the root index as parent limits the
    // test to top-level rows.
    return view->selectionModel() && view->selectionModel()->isRowSelected(row, QModelIndex());
}

// The rectangle of the caption's text, in the caption's own coordinates: a group box's title as
// the style places it, a label's text within its contents by its alignment, and a button's text
// size measured from the origin.
QRect captionTextRect(QWidget *caption)
{
    if (auto *group = qobject_cast<QGroupBox *>(caption))
        return GroupBoxLabelRect(group);
    if (auto *label = qobject_cast<QLabel *>(caption))
        return label->style()->itemTextRect(label->fontMetrics(), label->contentsRect(), label->alignment(),
                                            label->isEnabled(), label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(caption))
        return QRect(QPoint(0, 0), button->fontMetrics().size(Qt::TextShowMnemonic, button->text()));
    // Other widgets give an empty QRect (top 0, bottom -1), which no y passes in
    // ToggleLabelledCheckBox, so the click is refused.
    return {};
}

} // namespace

void FillComboItems(QComboBox *combo, const TStringList &lines)
{
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string name = lines.Names(i);
        // Lines without a name add no item at all.
        if (name.empty())
            continue;
        const std::string value = lines.ValueFromIndex(i);
        // An empty value leaves the item's data invalid, and ControlHasValue then treats selecting
        // that item as no value.
        combo->addItem(QString::fromStdString(name),
                       value.empty() ? QVariant() : QVariant(QString::fromStdString(value)));
    }
}

QWidget *GetParentForm(QWidget *control)
{
    return control ? control->window() : nullptr;
}

bool ControlVisible(QWidget *control)
{
    // isHidden reflects only an explicit hide, so the loop checks each level itself; it stops
    // below the window, so the window's own visibility is not tested.
    for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && !tabWidgetOfPage(w))
            return false;
    // A null control never enters the loop and reads as not visible.
    return control != nullptr;
}

bool ControlHasValue(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return !blank(edit->text());
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return !blank(memo->toPlainText());
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return !blank(rich->toPlainText());
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        const int index = combo->currentIndex();
        // Example: an editable combo with items "A" and "B", item 0 selected, text changed to
        // "Ax": the text differs from "A", so the typed text decides.
        const bool typed = combo->isEditable() && (index < 0 || combo->currentText() != combo->itemText(index));
        if (typed)
            return !blank(combo->currentText());
        // A selected item counts only when it carries data, that is an id.
        return index >= 0 && combo->itemData(index).isValid();
    }
    if (auto *check = qobject_cast<QCheckBox *>(control))
        return check->checkState() == Qt::Checked;
    if (auto *radio = qobject_cast<QRadioButton *>(control))
        return radio->isChecked();
    if (auto *editor = qobject_cast<TValueListEditor *>(control))
        return editor->RowCount() > 0;
    if (auto *view = qobject_cast<QAbstractItemView *>(control))
        return view->selectionModel() && view->selectionModel()->hasSelection();
    // Controls of other classes always count as holding a value.
    return true;
}

int GetFocusLabels(QWidget *control, std::vector<QLabel *> *labels)
{
    QWidget *form = GetParentForm(control);
    if (!form)
        return 0;
    int count = 0;
    // Every QLabel of the window is searched, not only siblings, in findChildren order; labels may
    // be null when only the count is wanted.
    for (QLabel *label : form->findChildren<QLabel *>()) {
        if (label->buddy() != control)
            continue;
        ++count;
        if (labels)
            labels->push_back(label);
    }
    return count;
}

std::string GetLabelsText(QWidget *control)
{
    std::vector<QLabel *> labels;
    GetFocusLabels(control, &labels);
    std::string text;
    for (QLabel *label : labels) {
        const std::string caption = readableCaption(label->text());
        if (caption.empty())
            continue;
        // Example: labels "&Name" and "Full" give "Name - Full".
        text += (text.empty() ? "" : " - ") + caption;
    }
    return text;
}

std::string GetControlCaption(QWidget *control)
{
    std::string caption;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        caption = readableCaption(button->text());
    else
        caption = GetLabelsText(control);
    // Only the direct parent is tested, so a group box further out does not contribute. Example:
    // label "&Name" in group "Customer" gives "Customer - Name".
    if (auto *group = control ? qobject_cast<QGroupBox *>(control->parentWidget()) : nullptr) {
        const std::string title = readableCaption(group->title());
        if (!title.empty())
            caption = caption.empty() ? title : title + " - " + caption;
    }
    // A null control finds no labels and no parent, so it is named "field".
    return caption.empty() ? "field" : caption;
}

std::string GetColumnText(QAbstractItemView *view, int row, int column)
{
    const QAbstractItemModel *model = view->model();
    // Rows are counted at the root, so only top-level rows can be read; any index out of range
    // gives an empty text.
    if (!model || row < 0 || row >= model->rowCount() || column < 0 || column >= model->columnCount())
        return {};
    return model->index(row, column).data().toString().toStdString();
}

int GetItemId(QAbstractItemView *view, int row, int idColumn)
{
    if (idColumn < 0)
        return row;
    try {
        // A conversion that throws a std::exception yields -1, which also serves as the not-found
        // value of FindListItem.
        return XStrToInt(GetColumnText(view, row, idColumn));
    } catch (const std::exception &) {
        return -1;
    }
}

int FindListItem(QAbstractItemView *view, int id, int idColumn)
{
    const QAbstractItemModel *model = view->model();
    const int rows = model ? model->rowCount() : 0;
    if (idColumn < 0)
        return id >= 0 && id < rows ? id : -1;
    // With an id column the rows are scanned in order and the first matching id wins.
    for (int row = 0; row < rows; ++row)
        if (GetItemId(view, row, idColumn) == id)
            return row;
    return -1;
}

void MoveSelectedListItems(QAbstractItemView *view, int idColumn, int firstId, bool up)
{
    auto *model = qobject_cast<TListViewModel *>(view->model());
    // Only views whose model is a TListViewModel can be reordered; others are left as they are.
    if (!model)
        return;
    const int rows = model->RowCount();
    int previous = -1;
    for (int k = 0; k < rows; ++k) {
        // Up walks ids from firstId upward, down walks from the highest. The first row of the walk
        // has no previous row, so it never moves.
        const int n = up ? k : rows - 1 - k;
        // An id without a row gives -1, which blocks the swap at this step and, as previous, at
        // the next one.
        const int current = FindListItem(view, n + firstId, idColumn);
        // A selected row changes place only with an unselected one, so a
        // selected block keeps its order and stops at the edge.
        if (previous >= 0 && current >= 0 && rowSelected(view, current) && !rowSelected(view, previous))
            model->SwapRows(current, previous, idColumn);
        previous = current;
    }
}

void SelectListItem(QAbstractItemView *view, int row, bool focus, bool check, bool select)
{
    // A row outside the model gives an invalid index and nothing happens, not even scrolling.
    const QModelIndex index = view->model() ? view->model()->index(row, 0) : QModelIndex();
    if (!index.isValid())
        return;
    if (focus)
        view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (select)
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (check)
        if (TListViewLong *list = TListViewLong::Get(view))
            list->SetRowState(row, 1);
    view->scrollTo(index);
}

void SetHeaderSortArrow(QAbstractItemView *view, int column, int direction)
{
    auto *tree = qobject_cast<QTreeView *>(view);
    // Only QTreeView headers are touched; other views show no sort arrow.
    if (!tree)
        return;
    QHeaderView *header = tree->header();
    // Direction 0 hides the indicator and leaves its column as it was.
    header->setSortIndicatorShown(direction != 0);
    if (direction != 0)
        header->setSortIndicator(column, direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void FocusControlOnForm(QWidget *control)
{
    // Visibility here ignores non-current tab pages, so a control on a page behind another still
    // gets the focus once the loop below brings its page forward.
    if (!control || control->focusPolicy() == Qt::NoFocus || !control->isEnabled() || !ControlVisible(control))
        return;
    // Every enclosing tab page, inner to outer, is made current, so nested tab widgets all show
    // the path to the control.
    for (QWidget *w = control; w && !w->isWindow(); w = w->parentWidget())
        if (QTabWidget *tabs = tabWidgetOfPage(w))
            tabs->setCurrentWidget(w);
    control->setFocus(Qt::OtherFocusReason);
}

void RaiseControlError(QWidget *control, const std::string &text)
{
    // Focusing comes first, so the field is in front when the exception's message appears.
    FocusControlOnForm(control);
    throw Exception(text);
}

int GetControlAverageCharWidth(QWidget *control)
{
    // -1 stands for no control.
    return control ? control->fontMetrics().averageCharWidth() : -1;
}

QRect GroupBoxLabelRect(QGroupBox *group)
{
    // The option is built the way a group box describes itself to its style, so the style returns
    // the title's rectangle in the group's coordinates.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
}

bool ToggleLabelledCheckBox(QWidget *caption, QWidget *target, int x, int y)
{
    if (!caption || !target)
        return false;
    const QRect text = captionTextRect(caption);
    // Example: caption text from x 10 to 60 accepts clicks from x 3 to 67, within the text's
    // height only.
    if (x < text.left() - 7 || x > text.right() + 7 || y < text.top() || y > text.bottom())
        return false;
    if (auto *check = qobject_cast<QCheckBox *>(target))
        check->click();
    else if (auto *radio = qobject_cast<QRadioButton *>(target))
        radio->setChecked(true);
    else
        return false;
    return true;
}

} // namespace qv
