#pragma once

#include "engine/ItemDisplayValues.h"
#include "engine/ItemTypes.h"
#include "platform/StringList.h"

#include <functional>
#include <string>

class QWidget;

namespace qv {

class TItemKinds;
class TJob;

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

// The one way jobs are edited: the job editor over the job stored under key
// in jobs (empty key: a new job; duplicate: a copy of key saved as a new
// job), modal on owner. Returns the key of the saved job, empty when nothing
// was saved.
std::string EditJob(TJob &jobs, const TJobEditorServices &services, QWidget *owner, const std::string &key,
                    bool duplicate);

} // namespace qv
