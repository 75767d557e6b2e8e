#pragma once

#include "framework/values/FilterItem.h"
#include "platform/StringList.h"

#include <string>

class QAbstractItemView;
class QWidget;

namespace qv {

class TObjectDescriptor;
class TRegistryObjectDescriptor;
class TXListForm;

// The windows through which a descriptor's objects are edited, viewed,
// filtered and listed. context is the window on whose behalf they open.

// Edits one object in the kind's edit form (id empty: a new object; with
// duplicate: a copy of id saved as a new object). Returns the object's id
// after a save; empty when the form was cancelled or the kind has no form.
std::string Edit(TObjectDescriptor &descriptor, QWidget *context, const std::string &id, bool duplicate);
// Edit of the kind's current object (see TRegistryObjectDescriptor::Open).
std::string EditCurrent(TRegistryObjectDescriptor &descriptor, QWidget *context);
// Shows one object in the kind's edit form, read-only, with a Close button
// and no save question.
void ViewObject(TObjectDescriptor &descriptor, QWidget *context, const std::string &id);
// Edits the filter items in place in the kind's filter window; true when
// the user confirmed.
bool EditFilter(TObjectDescriptor &descriptor, QWidget *context, TFilterItems &items);
// The kind's list window: in select mode with Select and Cancel, else with
// Close. selectedId is selected first; initialFilter joins the list's filter.
// Returns the selected ids (CR LF joined) when the user chose Select, else "".
std::string ShowList(TObjectDescriptor &descriptor, QWidget *context, bool selectMode, const std::string &selectedId,
                     const TFilterItems &initialFilter = {});
// Adds the buttons Insert, View, Modify, Delete and Filter to a list window.
// View and Modify need exactly one selected row, Delete at least one; Modify
// is the default button unless the window selects or takes Enter as Tab.
void AddListButtons(TObjectDescriptor &descriptor, TXListForm &listForm);
// Puts one row, given as "Name=Value" lines, into a list view and returns
// its index. With index -1, a row that has the same (non-empty) id is
// replaced; with another existing index that row is. A new row goes right
// after the first selected row, or at the end with append or without a
// selection.
int FillListViewFromItems(const TObjectDescriptor &descriptor, QAbstractItemView *view, const TStringList &values,
                          bool append, int index);

} // namespace qv
