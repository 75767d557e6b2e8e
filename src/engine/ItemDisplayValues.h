#pragma once

#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/values/TypedValueDateTime.h"
#include "platform/StringList.h"

#include <string>

namespace qv {

// The display values of a job's item lists: "_Path" and "_Filename" are
// computed from an item's own values for the job editor's lists and are never
// stored (names beginning with "_" are display-only).

// Where the item lists find the accounts their items name: the account
// kinds' descriptors; a missing one counts as "no such account".
struct TItemAccounts {
    TRegistryObjectDescriptor *Email = nullptr;
    TRegistryObjectDescriptor *Ftp = nullptr;
};

// True for a value name that is shown but never stored.
bool IsDisplayValueName(const std::string &name);
// Removes every "_" value from an item value list.
void RemoveDisplayValues(TStringList &values);

// Sets "_Path" and "_Filename" of a source or an action by its "Type"; values
// the kind has no text for are removed, so an item's display values are always
// rebuilt from scratch.
void AddSourceDisplayValues(TStringList &values, const TItemAccounts &accounts);
void AddActionDisplayValues(TStringList &values, const TItemAccounts &accounts);

// Summaries of the attribute and date actions for the action list: "AhR" for
// archive set, system kept, hidden cleared, read-only set; "3 days and 4 hours
// backwards from now"; empty when there is nothing to say.
std::string DescribeAttributeValues(const TStringList &values);
std::string DescribeDateValues(const TStringList &values);

// The date-time text of a day number; empty for NullDate and for numbers that
// name no day of the years 1 to 9999, which a list must still show.
std::string DayNumberText(TDateTime value);

} // namespace qv
