/*
 * Opens a descriptor's windows: its edit form, to edit or only view an object, its filter window,
 * and its list window with the standard buttons; it also puts single rows into a list view. Edit
 * and ViewObject both build the form through createEditForm, which sets the descriptor and id
 * before any mode is set. A kind without a form class or a Create function therefore gives an
 * empty id or shows nothing. ShowList sets the list's wanted id and filter before the window runs,
 * and reads the selection from the list view only when the window closes with ModalOk.
 */
#include "framework/gui/DescriptorWindows.h"

#include "framework/gui/ControlValues.h"
#include "framework/gui/FilterForm.h"
#include "framework/gui/FormClass.h"
#include "framework/gui/ListForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <QPushButton>
#include <QTreeView>

namespace qv {

namespace {

std::unique_ptr<TXForm> createEditForm(TObjectDescriptor &descriptor, QWidget *context, const std::string &id)
{
    // With no form class or no creator the result is null, and each caller treats that as nothing
    // to show.
    if (!descriptor.EditFormClass || !descriptor.EditFormClass->Create)
        return nullptr;
    std::unique_ptr<TXForm> form = descriptor.EditFormClass->Create(context);
    form->Descriptor = &descriptor;
    form->Id = id;
    return form;
}

bool cancelled(int modalResult)
{
    // The form's own cancel result and the dialog's Rejected both count, so closing the window by
    // other means also gives an empty id.
    return modalResult == ModalCancel || modalResult == QDialog::Rejected;
}

} // namespace

std::string Edit(TObjectDescriptor &descriptor, QWidget *context, const std::string &id, bool duplicate)
{
    std::unique_ptr<TXForm> form = createEditForm(descriptor, context, id);
    if (!form)
        return {};
    form->Duplicate = duplicate;
    if (cancelled(form->exec()))
        return {};
    return form->Id;
}

std::string EditCurrent(TRegistryObjectDescriptor &descriptor, QWidget *context)
{
    return Edit(descriptor, context, descriptor.CurrentId, false);
}

void ViewObject(TObjectDescriptor &descriptor, QWidget *context, const std::string &id)
{
    std::unique_ptr<TXForm> form = createEditForm(descriptor, context, id);
    if (!form)
        return;
    // The window runs in view mode with Close as its cancel button. Clearing the save caption, the
    // changed text and the save question leaves no way to save and no prompt to.
    form->ViewMode = true;
    form->CancelCaption = "Close";
    form->SaveCaption.clear();
    form->ChangedText.clear();
    form->SaveQuestionText.clear();
    form->exec();
}

bool EditFilter(TObjectDescriptor &descriptor, QWidget *context, TFilterItems &items)
{
    TXFilterForm form(context, &descriptor, items);
    return form.exec() == ModalOk;
}

std::string ShowList(TObjectDescriptor &descriptor, QWidget *context, bool selectMode, const std::string &selectedId,
                     const TFilterItems &initialFilter)
{
    TXListForm form(context, &descriptor, selectMode);
    TListViewLong *list = form.List();
    // An empty selectedId adds nothing, so WantedIds stays as the list had it.
    if (!selectedId.empty())
        list->WantedIds.Add(selectedId);
    // The initial filter is appended after the list's own filter items rather than replacing them.
    list->FilterItems.insert(list->FilterItems.end(), initialFilter.begin(), initialFilter.end());
    AddListButtons(descriptor, form);
    form.CancelCaption = selectMode ? "Cancel" : "Close";
    form.SaveCaption = selectMode ? "Select" : "";
    if (form.exec() != ModalOk)
        return {};
    // The list view's value is read only after a ModalOk close; every other result returns an
    // empty string.
    return ReadControlValue(form.ListView());
}

void AddListButtons(TObjectDescriptor &, TXListForm &listForm)
{
    using TState = TSelectionControlLong::TListState;
    QAbstractItemView *view = listForm.ListView();
    TXListForm *form = &listForm;
    listForm.AddButton("Insert", false, [form] { form->Insert(); });
    listForm.AddButton("View", false, [form] { form->View(); }, view, TState::OneSelected);
    QPushButton *modify = listForm.AddButton("Modify", false, [form] { form->Modify(); }, view, TState::OneSelected);
    QPushButton *remove = listForm.AddButton("Delete", false, [form] { form->Delete(); }, view, TState::HasSelection);
    listForm.FilterButton = listForm.AddButton("Filter", false, [form] { form->Filter(); });
    modify->setDefault(!listForm.SelectMode() && !listForm.EnterAsTab);
    // The Delete key asks to delete, as the button does.
    listForm.List()->DeleteControl = remove;
}

int FillListViewFromItems(const TObjectDescriptor &descriptor, QAbstractItemView *view, const TStringList &values,
                          bool append, int index)
{
    TListViewLong *list = TListViewLong::Get(view, true);
    TListViewModel *model = list->Model();
    if (!model)
        return -1;
    TCachedItem row = descriptor.RowFromValues(values);
    // With index -1 the row's id looks up an existing row. An empty id, or a result outside the
    // model, falls through to insertion.
    if (index == -1 && !row.Id.Id.empty())
        index = list->IndexOfId(row.Id.Id);
    // An explicit index that lies outside 0..RowCount-1 also falls through to insertion instead of
    // replacing a row.
    if (index >= 0 && index < model->RowCount()) {
        model->ReplaceRow(index, row);
        return index;
    }
    const std::vector<int> selected = list->SelectedRows();
    // Example: with rows 0..4, row 2 first selected and no append, the new row goes to 3. With
    // append, or with no selection, it goes to 5.
    index = append || selected.empty() ? model->RowCount() : selected.front() + 1;
    model->InsertRow(index, std::make_unique<TCachedItem>(std::move(row)));
    return index;
}

} // namespace qv
