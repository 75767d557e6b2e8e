#pragma once

#include "platform/StringList.h"

#include <QDateTime>
#include <QLocale>

#include <array>
#include <functional>
#include <string>
#include <string_view>

// Custom constants: "%const_NAME%" placeholders in item values, the reserved
// names whose values are computed at expansion time, and the expansion itself.
// Constant names compare without regard to letter case everywhere.
namespace qv {

// Finds placeholders: "%", the word const in any letter case, "_", a name of
// word characters, "%".
inline constexpr const char *ConstantPlaceholderPattern = "%[cC][oO][nN][sS][tT]_[\\w]+%";

// The only item values that are ever expanded, in the order they are visited.
inline constexpr std::array<std::string_view, 14> ExpandableValueNames = {
    "Path", "Filename", "Account", "Parameters", "DownloadFolder", "Sender", "Subject",
    "Body", "To", "CC", "BCC", "ExcludeFolders", "FilterFilename", "ZIP_FilterFilename"};

// Names whose values are computed (dates, times, random letters) or, for the last
// five, always empty unless the constant values give them one.
inline constexpr std::array<std::string_view, 38> ReservedConstantNames = {
    "Date", "Time", "Now", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond",
    "MonthZeroPad", "DayZeroPad", "HourZeroPad", "MinuteZeroPad", "SecondZeroPad",
    "MillisecondZeroPad", "MonthNameShort", "MonthNameLong", "DayNameShort", "DayNameLong",
    "MillisecondOfHour", "MillisecondOfDay", "MillisecondOfWeek", "MillisecondOfMonth",
    "MillisecondOfYear", "MillisecondOfHourZeroPad", "MillisecondOfDayZeroPad",
    "MillisecondOfWeekZeroPad", "MillisecondOfMonthZeroPad", "MillisecondOfYearZeroPad",
    "RandomAlpha8", "RandomAlpha16", "RandomAlpha32", "AccountName", "SenderAddressDomain",
    "SenderAddressName", "Subject", "Username"};

// Where the computed values come from. The default reads the local clock, the
// program's random generator and the user's locale as found at start-up (with
// no locale in the environment, as under cron, English names); tests fix them.
struct TConstantSources {
    std::function<QDateTime()> Now;
    // count capital letters A to Z
    std::function<std::string(int count)> RandomLetters;
    // month and day names
    QLocale Locale;
};
const TConstantSources &DefaultConstantSources();

bool IsBuiltInConstant(std::string_view name);
// The computed value of a reserved name (one reading of the clock); empty for any
// other name.
std::string GetBuiltInConstantValue(std::string_view name,
                                    const TConstantSources &sources = DefaultConstantSources());

bool ContainsConstant(const std::string &s);

// Appends to names each constant name of s, in order of appearance, unless names
// already holds it; reserved names only when includeBuiltIns.
void ExtractConstantNames(const std::string &s, TStringList &names, bool includeBuiltIns);

// ExtractConstantNames over the expandable values of one item. Without
// fieldNames the values are Name=Value lines; with fieldNames (a value name per
// line) the value of a name is the line of values at that name's index. Unless
// ignoreEnabled, a value whose "<Name>Enabled" switch is "0" is skipped.
void CollectConstantNames(const TStringList &values, const TStringList *fieldNames, TStringList &names,
                          bool includeBuiltIns, bool ignoreEnabled);

// Turns each name of names into "Name=<its value in defaults>".
void FillConstantValues(TStringList &names, const TStringList &defaults);

// Copies every edited value that differs from its default into defaults; an
// empty edited value removes the default.
void StoreChangedValues(const TStringList &edited, TStringList &defaults);

// s with every placeholder replaced by its constant's value, inserted as it
// stands. A value in constants wins, also over a reserved name's computed value;
// an unknown name becomes empty. All occurrences of one name share one value,
// and all date and time names one reading of the clock.
std::string ExpandConstants(const std::string &s, const TStringList &constants,
                            const TConstantSources &sources = DefaultConstantSources());

// ExpandConstants for a regular-expression replacement template: each value is
// escaped, so that a "$" or "\" in it stands for itself in the result.
std::string ExpandConstantsInTemplate(const std::string &s, const TStringList &constants,
                                      const TConstantSources &sources = DefaultConstantSources());

// Expands the expandable values of one item in place (fieldNames as for
// CollectConstantNames). Without fieldNames a value that expands to nothing is
// removed.
void ExpandConstantsInFields(TStringList &values, const TStringList *fieldNames, const TStringList &constants,
                             const TConstantSources &sources = DefaultConstantSources());

} // namespace qv
