#pragma once

#include "framework/values/FormatSettings.h"

#include <chrono>
#include <string>

namespace qv {

// A date-time is a day number: days since 30 December 1899 in local time, the
// fraction being the time of day. Before that day the fraction still counts
// forward from midnight (-1.25 is 29 December 1899, 06:00).
using TDateTime = double;

// The stored "no date".
constexpr TDateTime NullDate = -0.1;
// True when d is NullDate within one millisecond.
bool IsNullDate(TDateTime d);

struct TDateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// False when a part is out of range (years 1 to 9999).
bool TryEncodeDate(int year, int month, int day, TDateTime &date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &time);
// Joins a date and a time of day the way the day numbers count.
TDateTime CombineDateTime(TDateTime date, TDateTime time);
// Date and time of day, rounded to the millisecond. A value beyond the years 1
// to 9999 (or no number) raises EConvertError.
TDateParts DecodeDateTime(TDateTime value);
// The date part alone (midnight) and the time part alone (day 0).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Conversions to and from the system clock, in the local time zone. A moment
// the clock cannot hold (before 1678 or after 2262) raises EConvertError.
TDateTime DateTimeFromTimePoint(std::chrono::system_clock::time_point point);
std::chrono::system_clock::time_point TimePointFromDateTime(TDateTime value);
TDateTime Now();

// Writes value in a format of TFormatSettings (see there).
std::string FormatDateTime(const std::string &format, TDateTime value,
                           const TFormatSettings &settings);

// Reads what a user types: numbers split by the date separator in the order of
// the short date format (a missing year is the current one; a two-digit year is
// placed by the century window), a time as hours[:minutes[:seconds[.ms]]] with
// an optional AM/PM text before or after. Blanks around numbers are allowed.
bool TryParseDate(const std::string &text, const TFormatSettings &settings, TDateTime &date);
bool TryParseTime(const std::string &text, const TFormatSettings &settings, TDateTime &time);
// A date followed by an optional time, or a time alone.
bool TryParseDateTime(const std::string &text, const TFormatSettings &settings, TDateTime &value);

} // namespace qv
