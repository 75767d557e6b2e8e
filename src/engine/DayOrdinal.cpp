/*
 * Picks the suffix from the last digit unless the last two digits are 11 to 13, which keep "th":
 * 112 gives "112th".
 */
#include "engine/DayOrdinal.h"

namespace qv {

std::string DayOrdinal(int day)
{
    const int lastTwo = day % 100;
    const char *suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (day % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    return std::to_string(day) + suffix;
}

} // namespace qv
