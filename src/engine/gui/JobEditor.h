#pragma once

#include "engine/ItemDisplayValues.h"
#include "engine/ItemTypes.h"
#include "framework/gui/FormClass.h"
#include "platform/StringList.h"

#include <functional>
#include <string>

class QWidget;

namespace qv {

class TItemKinds;

// Opens the editor of one item kind over an item's values; true, with values
// changed, when the user confirmed. index -1 is a new item.
using TEditItemValues = std::function<bool(TItemKind kind, int type, QWidget *jobForm, TStringList &values,
                                           int index, bool duplicate)>;
// Shows custom constants ("Name=Value" lines) for editing before a run or a
// test; store (shown when showStore) says whether they become the job's
// defaults. False when the user cancelled.
using TEditConstantValues =
    std::function<bool(TStringList &values, bool &store, bool showStore, const std::string &okCaption)>;

// What the job editor reaches beyond the job record: the program hands it
// these once, tests hand it fakes.
struct TJobEditorServices {
    // The item kinds the editor's Test can run; none: every item is skipped.
    const TItemKinds *Kinds = nullptr;
    // The item editors; none: no item editor opens.
    TEditItemValues EditItem;
    // The constants dialog; none: a Test uses the default values as they are.
    TEditConstantValues EditConstantValues;
    // Where the item lists find the accounts their rows name.
    TItemAccounts Accounts;
};

// The job editor as the edit form of the job descriptor: with
// jobs.EditFormClass pointing at it, the descriptor's Edit (DescriptorWindows.h)
// creates, duplicates and edits jobs in it. The form class must outlive the
// descriptor's use of it.
TFormClass JobFormClass(TJobEditorServices services);

} // namespace qv
