#pragma once

#include "platform/StringList.h"

#include <string_view>

namespace qv {

// Reading an item's stored values in the workers' set-ups.

// The integer stored under name; fallback when it is missing or no number.
int IntValue(const TStringList &values, std::string_view name, int fallback);

// A flag: on only when stored as "1".
bool FlagValue(const TStringList &values, std::string_view name);

} // namespace qv
