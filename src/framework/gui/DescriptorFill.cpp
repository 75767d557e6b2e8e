#include "framework/gui/DescriptorFill.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

namespace qv {

void FillComboBox(QComboBox *combo, TRegistryObjectDescriptor &descriptor)
{
    TComboBoxLong *extension = TComboBoxLong::Get(combo, true);
    const std::vector<TComboEntry> entries = descriptor.ComboBoxEntries(extension->FilterItems);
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
    if (!list->Model())
        return;
    const TStringList &captions = descriptor.GetCaptions();
    QStringList texts;
    for (int i = 0; i < captions.Count(); ++i)
        texts << QString::fromStdString(captions[i]);
    list->Model()->SetColumnCaptions(texts);
    if (auto *tree = qobject_cast<QTreeView *>(view))
        for (int i = 0; i < captions.Count(); ++i) {
            const int *width = captions.ObjectAs<int>(i);
            tree->header()->resizeSection(i, std::max(width ? std::abs(*width) : 0, 20));
        }
    std::vector<std::unique_ptr<TCachedItem>> rows;
    for (TCachedItem &row : descriptor.ListViewRows(list->SortCode, list->FilterItems))
        rows.push_back(std::make_unique<TCachedItem>(std::move(row)));
    list->Model()->SetRows(std::move(rows));
}

} // namespace qv
