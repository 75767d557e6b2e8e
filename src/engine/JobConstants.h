#pragma once

#include "platform/StringList.h"

#include <vector>

namespace qv {

// The custom constants a whole job uses, as the job editor keeps its default
// values in step with its items.

// Appends the names of the constants one item's values use, reserved names
// left out: every expandable value, switched-off filters included (a filter
// switched on later must find its default), and the values that item workers
// expand themselves (a text replacement, a password), without which such a
// constant would be expanded to "" at run time.
void CollectItemConstantNames(const TStringList &itemValues, TStringList &names);

// The names of the constants every item of the lists uses, in item order.
TStringList CollectJobConstantNames(const std::vector<TStringList> &sources, const std::vector<TStringList> &actions);

// Adds an empty default ("Name=") for each name that defaults has no line
// for (names compared without regard to case), then sorts the lines without
// regard to case. Lines are never removed.
void AddMissingConstants(TStringList &defaults, const TStringList &names);

} // namespace qv
