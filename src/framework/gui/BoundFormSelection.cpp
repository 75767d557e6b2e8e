// The selection of combo boxes and list views on a bound form: filling and
// selecting are kept apart, so a value can be set before the items exist and
// the wanted ids survive refills, sorting and filtering.
#include "framework/gui/BoundForm.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/DescriptorFill.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/WaitCursor.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <QComboBox>
#include <QScopeGuard>

#include <cstdlib>

namespace qv {

namespace {

// The control's extension when it is of class T (the typed look-ups refuse
// any other class; these operations take every control).
template <typename T> T *extensionAs(QWidget *control)
{
    // A control without an extension, or with one of another class, gives nullptr, so callers can
    // pass any control and simply do nothing for it.
    return qobject_cast<T *>(TWinControlLong::Get(control));
}

TRegistryObjectDescriptor *registryKind(const TSelectionControlLong *extension)
{
    // Only a list descriptor that is a registry kind can fill a control; any other descriptor, or
    // none, gives nullptr and leaves the control as it is.
    return extension ? dynamic_cast<TRegistryObjectDescriptor *>(extension->ListDescriptor) : nullptr;
}

// The item that stands for a value: by id in a list with ids (its items
// carry text ids), by number where items carry plain numbers, else by text.
int comboIndexOfValue(const QComboBox *combo, const TComboBoxLong *extension, const std::string &value)
{
    if (combo->count() == 0)
        return -1;
    // The last item's data picks the lookup for the whole list; the other items are not looked at
    // to choose it.
    const QVariant last = combo->itemData(combo->count() - 1);
    if (last.typeId() == QMetaType::QString)
        return extension->IndexOfId(value);
    if (last.typeId() == QMetaType::Int) {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).typeId() == QMetaType::Int && std::to_string(combo->itemData(i).toInt()) == value)
                return i;
        return -1;
    }
    return combo->findText(QString::fromStdString(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

void TBoundForm::FillSelectionControl(QWidget *control)
{
    auto *selection = extensionAs<TSelectionControlLong>(control);
    TRegistryObjectDescriptor *kind = registryKind(selection);
    if (!kind)
        return;
    // A control with a registry kind that is neither a combo box nor an item view is left
    // unfilled.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        FillComboBox(combo, *kind);
    else if (auto *view = qobject_cast<QAbstractItemView *>(control))
        FillListView(view, *kind);
}

void TBoundForm::RefillAll()
{
    TWaitCursor wait;
    for (QWidget *component : FormComponents(window_))
        RefillControl(component, true);
}

void TBoundForm::RefillControl(QWidget *control, bool keepSelection)
{
    TWaitCursor wait;
    // The selection is saved before the fill because filling replaces the items. withUpdate runs
    // the dependency rules afterwards even when the fill throws.
    withUpdate([&] {
        if (keepSelection)
            SaveSelection(control);
        FillSelectionControl(control);
        // This runs even without keepSelection, so ids wanted before the items existed (a value
        // set while loading) are selected once they are filled.
        RestoreSelection(control);
    });
}

void TBoundForm::RestoreSelection(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        TComboBoxLong *extension = TComboBoxLong::Get(combo);
        if (!extension)
            return;
        const bool wanted = !extension->WantedIds.Empty();
        const std::string id = wanted ? extension->WantedIds[0] : std::string();
        const int found = wanted ? comboIndexOfValue(combo, extension, id) : -1;
        // Kept typed text wins when no id is wanted, or when a non-empty wanted id is missing from
        // the items. With no kept text, a missing id gives found -1, which clears the combo's
        // selection.
        if (combo->isEditable() && !extension->KeptText.empty() && (!wanted || (!id.empty() && found < 0))) {
            combo->setEditText(QString::fromStdString(extension->KeptText));
            // The restored text or index is reported like any other change to the control.
            ControlChange(combo);
        } else if (wanted && found != combo->currentIndex()) {
            combo->setCurrentIndex(found);
            ControlChange(combo);
        }
        return;
    }
    auto *list = extensionAs<TListViewLong>(control);
    if (!list || !list->GetListView()->selectionModel())
        return;
    QAbstractItemView *view = list->GetListView();
    // Wanted ids that are not in the refilled rows are skipped but stay in WantedIds, so a later
    // refill that shows them again selects them.
    view->selectionModel()->clearSelection();
    bool first = true;
    for (int i = 0; i < list->WantedIds.Count(); ++i) {
        const int row = list->IndexOfId(list->WantedIds[i]);
        if (row < 0)
            continue;
        const QModelIndex index = list->Model()->index(row, 0);
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (first)
            view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        first = false;
    }
}

void TBoundForm::SaveSelection(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        TComboBoxLong *extension = TComboBoxLong::Get(combo);
        if (!extension)
            return;
        extension->WantedIds.Clear();
        extension->KeptText.clear();
        const int index = combo->currentIndex();
        // Text in an editable combo that differs from its item's text was typed, so it is kept as
        // text and not as an id; a non-editable combo with no item selected ends with nothing
        // wanted.
        const bool typed = combo->isEditable() && index >= 0 && combo->currentText() != combo->itemText(index);
        if (index >= 0 && !typed)
            extension->WantedIds.Add(GetControlValue(combo));
        else if (combo->isEditable())
            extension->KeptText = combo->currentText().toStdString();
        return;
    }
    auto *list = extensionAs<TListViewLong>(control);
    if (!list)
        return;
    list->WantedIds.Clear();
    for (int row : list->SelectedRows())
        list->WantedIds.Add(list->GetRow(row)->Id.Id);
}

void TBoundForm::ClearSelectionState(QWidget *control)
{
    if (auto *combo = extensionAs<TComboBoxLong>(control)) {
        combo->WantedIds.Clear();
        combo->KeptText.clear();
    } else if (auto *list = extensionAs<TListViewLong>(control)) {
        list->WantedIds.Clear();
    }
}

void TBoundForm::ListViewChange(QAbstractItemView *view)
{
    const TListViewLong *list = TListViewLong::Get(view);
    // Changes made while the list is being loaded are the program's, so they do not re-run the
    // control states.
    if (list && !list->Loading)
        UpdateControlStates();
}

void TBoundForm::ListViewColumnClick(QAbstractItemView *view, int column)
{
    TListViewLong *list = TListViewLong::Get(view);
    // A refill may click the header again; one sort at a time.
    if (!list || list->SortCode == 0 || sorting_)
        return;
    sorting_ = true;
    // The guard clears the flag even when the work throws.
    const auto done = qScopeGuard([this] { sorting_ = false; });
    withUpdate([&] {
        // A list without a registry kind sorts its own rows.
        if (!registryKind(list)) {
            list->SortByColumn(column);
            return;
        }
        // The kind sorts while it lists its objects.
        list->SortCode = std::abs(list->SortCode) - 2 == column ? -list->SortCode : column + 2;
        RefillControl(view, true);
        SetHeaderSortArrow(view, std::abs(list->SortCode) - 2, list->SortCode > 0 ? 1 : -1);
        const std::vector<int> selected = list->SelectedRows();
        // The first selected row is scrolled into view after the refill.
        if (!selected.empty())
            view->scrollTo(list->Model()->index(selected.front(), 0));
    });
}

} // namespace qv
