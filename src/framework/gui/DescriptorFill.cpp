/*
 * Fills a combo box or a list view from a registry descriptor. FillComboBox clears the control's
 * extension and items with signals blocked, adds each entry's text with its id as data, and leaves
 * nothing selected. FillListView sets the column captions and design widths, hands the
 * descriptor's filtered and sorted rows to the list's model, and then widens the columns of a tree
 * view with fitColumnsToTexts, which measures the texts now in the model.
 */
#include "framework/gui/DescriptorFill.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// How far a column may grow beyond its design width to show its texts.
constexpr int MaxGrowth = 2;

// Widens each column to its widest text, up to MaxGrowth times its width:
// the design widths fit a smaller font, and a date and time in this locale's
// format would otherwise end in "...".
void fitColumnsToTexts(QTreeView *tree, const TListViewModel &model)
{
    const QFontMetrics metrics = tree->fontMetrics();
    // Room beside the text is twice the focus frame margin plus one, plus 4 more. With a margin of
    // 2 that is 2 * (2 + 1) + 4 = 10 pixels.
    const int padding = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 4;
    QHeaderView *header = tree->header();
    for (int column = 0; column < header->count(); ++column) {
        const int width = header->sectionSize(column);
        int needed = 0;
        // Each row's cell in the column is measured, and the widest plus padding is what the
        // column needs. With no rows, needed stays 0 and the column keeps its width.
        for (int row = 0; row < model.RowCount(); ++row)
            needed = std::max(
                needed, metrics.horizontalAdvance(QString::fromStdString(model.CellText(row, column))) + padding);
        // Example: a 100-pixel column whose widest text needs 260 grows to 200, because growth
        // stops at MaxGrowth times its width.
        if (needed > width)
            header->resizeSection(column, std::min(needed, MaxGrowth * width));
    }
}

} // namespace

void FillComboBox(QComboBox *combo, TRegistryObjectDescriptor &descriptor)
{
    TComboBoxLong *extension = TComboBoxLong::Get(combo, true);
    // The extension's FilterItems choose which entries the descriptor returns.
    const std::vector<TComboEntry> entries = descriptor.ComboBoxEntries(extension->FilterItems);
    // Signals stay blocked while the items are replaced, so clearing, adding and the final index
    // change reach no listener; the blocker restores them on return.
    const QSignalBlocker blocker(combo);
    extension->ClearItems();
    combo->clear();
    for (const TComboEntry &entry : entries)
        combo->addItem(QString::fromStdString(entry.Text),
                       entry.Id ? QVariant(QString::fromStdString(entry.Id->Id)) : QVariant());
    combo->setCurrentIndex(-1);
}

void FillListView(QAbstractItemView *view, TRegistryObjectDescriptor &descriptor)
{
    TListViewLong *list = TListViewLong::Get(view, true);
    // Without a model there is nowhere to put captions or rows, so the view is left as it is.
    if (!list->Model())
        return;
    const TStringList &captions = descriptor.GetCaptions();
    QStringList texts;
    for (int i = 0; i < captions.Count(); ++i)
        texts << QString::fromStdString(captions[i]);
    list->Model()->SetColumnCaptions(texts);
    if (auto *tree = qobject_cast<QTreeView *>(view))
        for (int i = 0; i < captions.Count(); ++i) {
            // The caption's object holds its design width, and a negative value counts by its
            // size. A missing or small value gives 20: -150 gives 150, and 5 gives 20.
            const int *width = captions.ObjectAs<int>(i);
            tree->header()->resizeSection(i, std::max(width ? std::abs(*width) : 0, 20));
        }
    std::vector<std::unique_ptr<TCachedItem>> rows;
    for (TCachedItem &row : descriptor.ListViewRows(list->SortCode, list->FilterItems))
        rows.push_back(std::make_unique<TCachedItem>(std::move(row)));
    list->Model()->SetRows(std::move(rows));
    // Fitting runs after SetRows because it measures the rows now held by the model.
    if (auto *tree = qobject_cast<QTreeView *>(view))
        fitColumnsToTexts(tree, *list->Model());
}

} // namespace qv
