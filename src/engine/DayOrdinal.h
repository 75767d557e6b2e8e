#pragma once

#include <string>

namespace qv {

// The English ordinal of a day of the month: "1st", "2nd", "3rd", "4th",
// with "th" for 11, 12 and 13 ("11th", "21st", "22nd", "31st").
std::string DayOrdinal(int day);

} // namespace qv
