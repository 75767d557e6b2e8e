/*
 * Expands "%const_Name%" placeholders in text: a user value from the constants list wins, and a
 * reserved name with no user value gets a computed one, either random letters or a reading of the
 * local clock formatted through a table of named functions. expand finds all placeholders first,
 * resolves each distinct name once (case-insensitively, clock read at most once), then rebuilds
 * the text in a single pass, so inserted values are never searched again. The template variant
 * escapes "$" and "\" in values. Other functions collect placeholder names from a job's expandable
 * fields, addressed either by name or by position through fieldNames, skipping fields switched off
 * by their "Enabled" companion, and fill or store their default values.
 */
#include "engine/CustomConstants.h"

#include "framework/store/RegistryObjectDescriptor.h"
#include "regex/QvRegEx.h"
#include "regex/Regex.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace qv {

namespace {

// Milliseconds in a day, for the day-based offsets of the week, month and year.
constexpr qint64 MsPerDay = 86400000;
// "%const_" in front of the name and "%" after it.
constexpr size_t PlaceholderPrefixLength = 7;

// One match: where it starts in the text, its full length, and the name between the prefix and the
// closing "%".
struct Placeholder {
    size_t offset;
    size_t length;
    std::string name;
};

// Every placeholder of s, left to right, not overlapping.
std::vector<Placeholder> FindPlaceholders(const std::string &s)
{
    std::vector<Placeholder> found;
    TQvPerlRegEx regex;
    // A pattern that fails to compile finds nothing, so expand then returns the text unchanged.
    if (!regex.SetMatchPattern(ConstantPlaceholderPattern))
        return found;
    regex.SetSubject(s);
    for (int result = regex.Match(0); result >= 0; result = regex.MatchNext()) {
        const auto offset = static_cast<size_t>(regex.MatchedStrFirst());
        const auto length = static_cast<size_t>(regex.MatchedStrLength());
        // "%const_Date%" has length 12, so the name is 4 bytes from offset 7: "Date".
        found.push_back({offset, length,
                         s.substr(offset + PlaceholderPrefixLength, length - PlaceholderPrefixLength - 1)});
    }
    return found;
}

// The decimal number, padded with leading zeros to at least width digits.
std::string ZeroPad(qint64 value, int width = 1)
{
    char buffer[32];
    // The "*" takes width as the minimum field: ZeroPad(7, 2) gives "07", ZeroPad(2024, 2) stays
    // "2024".
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

// One reading of the local clock, with the counts the names are made of.
struct ClockReading {
    // All fields come from the single QDateTime given, so date and time belong to the same moment.
    explicit ClockReading(const QDateTime &now)
        : date(now.date()), time(now.time()), msOfDay(time.msecsSinceStartOfDay())
    {
    }
    qint64 MsOfHour() const { return (time.minute() * 60 + time.second()) * 1000 + time.msec(); }
    // Qt counts Monday as 1: Wednesday at 00:00:01.000 gives 2 * 86400000 + 1000 = 172801000.
    qint64 MsOfWeek() const { return (date.dayOfWeek() - 1) * MsPerDay + msOfDay; }
    qint64 MsOfMonth() const { return (date.day() - 1) * MsPerDay + msOfDay; }
    qint64 MsOfYear() const { return (date.dayOfYear() - 1) * MsPerDay + msOfDay; }
    std::string DateText() const { return ZeroPad(date.year(), 4) + ZeroPad(date.month(), 2) + ZeroPad(date.day(), 2); }
    std::string TimeText() const
    {
        return ZeroPad(time.hour(), 2) + ZeroPad(time.minute(), 2) + ZeroPad(time.second(), 2);
    }

    QDate date;
    QTime time;
    qint64 msOfDay;
};

using ClockValue = std::string (*)(const ClockReading &, const QLocale &);

struct ClockConstant {
    std::string_view name;
    ClockValue value;
};

// Searched in order by name; the zero-pad widths below are the digits of each offset's largest
// value, e.g. a 366-day year reaches 31622400000, eleven digits.
const ClockConstant ClockConstants[] = {
    {"Date", [](const ClockReading &c, const QLocale &) { return c.DateText(); }},
    {"Time", [](const ClockReading &c, const QLocale &) { return c.TimeText(); }},
    {"Now", [](const ClockReading &c, const QLocale &) { return c.DateText() + c.TimeText(); }},
    {"Year", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.date.year()); }},
    {"Month", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.date.month()); }},
    {"Day", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.date.day()); }},
    {"Hour", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.hour()); }},
    {"Minute", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.minute()); }},
    {"Second", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.second()); }},
    {"Millisecond", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.msec()); }},
    {"MonthZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.date.month(), 2); }},
    {"DayZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.date.day(), 2); }},
    {"HourZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.hour(), 2); }},
    {"MinuteZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.minute(), 2); }},
    {"SecondZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.second(), 2); }},
    {"MillisecondZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.time.msec(), 3); }},
    // Stand-alone forms: the names appear on their own in paths, not inside a date.
    {"MonthNameShort",
     [](const ClockReading &c, const QLocale &l) {
         return l.standaloneMonthName(c.date.month(), QLocale::ShortFormat).toStdString();
     }},
    {"MonthNameLong",
     [](const ClockReading &c, const QLocale &l) {
         return l.standaloneMonthName(c.date.month(), QLocale::LongFormat).toStdString();
     }},
    {"DayNameShort",
     [](const ClockReading &c, const QLocale &l) {
         return l.standaloneDayName(c.date.dayOfWeek(), QLocale::ShortFormat).toStdString();
     }},
    {"DayNameLong",
     [](const ClockReading &c, const QLocale &l) {
         return l.standaloneDayName(c.date.dayOfWeek(), QLocale::LongFormat).toStdString();
     }},
    {"MillisecondOfHour", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfHour()); }},
    {"MillisecondOfDay", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.msOfDay); }},
    {"MillisecondOfWeek", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfWeek()); }},
    {"MillisecondOfMonth", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfMonth()); }},
    {"MillisecondOfYear", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfYear()); }},
    {"MillisecondOfHourZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfHour(), 7); }},
    {"MillisecondOfDayZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.msOfDay, 8); }},
    {"MillisecondOfWeekZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfWeek(), 9); }},
    {"MillisecondOfMonthZeroPad",
     [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfMonth(), 10); }},
    {"MillisecondOfYearZeroPad", [](const ClockReading &c, const QLocale &) { return ZeroPad(c.MsOfYear(), 11); }},
};

// Linear search ignoring ASCII case; nullptr for a name not in the table.
const ClockConstant *FindClockConstant(std::string_view name)
{
    for (const auto &constant : ClockConstants)
        if (SameTextAscii(constant.name, name))
            return &constant;
    return nullptr;
}

// 8, 16 or 32 for the random-letter names, else 0.
int RandomLetterCount(std::string_view name)
{
    // Only the exact names RandomAlpha8, RandomAlpha16 and RandomAlpha32 match, in any ASCII case.
    for (const int count : {8, 16, 32})
        if (SameTextAscii(name, "RandomAlpha" + std::to_string(count)))
            return count;
    return 0;
}

// The line of values that stands for the value name: by name, or at the index
// of the name in fieldNames. -1 when there is none.
int ValueIndex(const TStringList &values, const TStringList *fieldNames, std::string_view name)
{
    if (!fieldNames)
        return values.IndexOfName(name);
    // With fieldNames, values holds bare values in field order: the name's position there is its
    // line, and -1 when values has fewer lines.
    const int index = fieldNames->IndexOf(name);
    return index < values.Count() ? index : -1;
}

std::string ValueText(const TStringList &values, const TStringList *fieldNames, int index)
{
    if (index < 0)
        return {};
    // By name, the line holds name and value and only the value part is returned; by position, the
    // whole line is the value.
    return fieldNames ? values[index] : values.ValueFromIndex(index);
}

std::string FieldValue(const TStringList &values, const TStringList *fieldNames, std::string_view name)
{
    return ValueText(values, fieldNames, ValueIndex(values, fieldNames, name));
}

} // namespace

const TConstantSources &DefaultConstantSources()
{
    // Built once on the first call; the locale is the system one at that moment.
    static const TConstantSources sources{
        [] { return QDateTime::currentDateTime(); },
        [](int count) {
            std::string letters;
            RandomLetters(count, letters);
            return letters;
        },
        QLocale::system(),
    };
    return sources;
}

bool IsBuiltInConstant(std::string_view name)
{
    return std::any_of(ReservedConstantNames.begin(), ReservedConstantNames.end(),
                       [name](std::string_view reserved) { return SameTextAscii(reserved, name); });
}

namespace {

// The computed value of a reserved name; readClock is asked only for a name
// made of the clock.
std::string builtInValue(std::string_view name, const TConstantSources &sources,
                         const std::function<QDateTime()> &readClock)
{
    // Random letters are checked before the clock; a reserved name that is neither yields an empty
    // value.
    if (const int count = RandomLetterCount(name))
        return sources.RandomLetters(count);
    if (const ClockConstant *constant = FindClockConstant(name))
        // A copy: QLocale is reentrant, and workers expand in their own threads.
        return constant->value(ClockReading(readClock()), QLocale(sources.Locale));
    return {};
}

} // namespace

std::string GetBuiltInConstantValue(std::string_view name, const TConstantSources &sources)
{
    return builtInValue(name, sources, sources.Now);
}

bool ContainsConstant(const std::string &s)
{
    return RegExMatchCaseLess(ConstantPlaceholderPattern, s);
}

void ExtractConstantNames(const std::string &s, TStringList &names, bool includeBuiltIns)
{
    for (const Placeholder &placeholder : FindPlaceholders(s))
        if ((includeBuiltIns || !IsBuiltInConstant(placeholder.name)) && names.IndexOf(placeholder.name) < 0)
            names.Add(placeholder.name);
}

void CollectConstantNames(const TStringList &values, const TStringList *fieldNames, TStringList &names,
                          bool includeBuiltIns, bool ignoreEnabled)
{
    // Each expandable field's placeholders are gathered unless the field is empty or, when
    // ignoreEnabled is false, its "<name>Enabled" value is "0".
    for (const std::string_view name : ExpandableValueNames) {
        const std::string value = FieldValue(values, fieldNames, name);
        if (value.empty())
            continue;
        if (!ignoreEnabled && FieldValue(values, fieldNames, std::string(name) + "Enabled") == "0")
            continue;
        ExtractConstantNames(value, names, includeBuiltIns);
    }
}

void FillConstantValues(TStringList &names, const TStringList &defaults)
{
    // Rewrites each line as the name joined by the separator to its current default.
    for (int i = 0; i < names.Count(); ++i)
        names.SetStrings(i, names[i] + TStringList::NameValueSeparator + defaults.Values(names[i]));
}

void StoreChangedValues(const TStringList &edited, TStringList &defaults)
{
    for (int i = 0; i < edited.Count(); ++i) {
        const std::string name = edited.Names(i);
        const std::string value = edited.ValueFromIndex(i);
        // Only values that differ from the stored default are written, so unchanged names leave
        // defaults untouched.
        if (value != defaults.Values(name))
            defaults.SetValue(name, value);
    }
}

namespace {

// A replacement template reads "$" and "\" as syntax; escaped, they stand for
// themselves.
std::string templateLiteral(const std::string &value)
{
    std::string escaped;
    for (const char c : value) {
        // "a$1\b" becomes "a\$1\\b".
        if (c == '$' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string expand(const std::string &s, const TStringList &constants, const TConstantSources &sources,
                   bool forTemplate)
{
    const std::vector<Placeholder> placeholders = FindPlaceholders(s);
    // The clock is read once for the whole text: a date and a time read apart
    // would name two moments around midnight.
    std::optional<QDateTime> now;
    const std::function<QDateTime()> readClock = [&] {
        if (!now)
            now = sources.Now();
        return *now;
    };
    // One value per name, computed in order of first appearance.
    std::map<std::string, std::string, bool (*)(const std::string &, const std::string &)> values(
        [](const std::string &a, const std::string &b) { return CompareTextAscii(a, b) < 0; });
    for (const Placeholder &placeholder : placeholders) {
        if (values.count(placeholder.name))
            continue;
        std::string value = constants.Values(placeholder.name);
        // A user value that is empty falls back to the computed one only for a reserved name; an
        // unknown name with no value is replaced by nothing.
        if (value.empty() && IsBuiltInConstant(placeholder.name))
            value = builtInValue(placeholder.name, sources, readClock);
        values.emplace(placeholder.name, std::move(value));
    }
    // One pass over the text: a value is inserted as it stands and never searched
    // again, so placeholders, "$1" or "\" inside a value stay as typed.
    std::string result;
    size_t done = 0;
    for (const Placeholder &placeholder : placeholders) {
        // Copies the text between the previous placeholder's end and this one's start.
        result.append(s, done, placeholder.offset - done);
        const std::string &value = values.at(placeholder.name);
        result += forTemplate ? templateLiteral(value) : value;
        done = placeholder.offset + placeholder.length;
    }
    // The tail after the last placeholder, or the whole text when there is none.
    result.append(s, done);
    return result;
}

} // namespace

std::string ExpandConstants(const std::string &s, const TStringList &constants, const TConstantSources &sources)
{
    return expand(s, constants, sources, false);
}

std::string ExpandConstantsInTemplate(const std::string &s, const TStringList &constants,
                                      const TConstantSources &sources)
{
    return expand(s, constants, sources, true);
}

void ExpandConstantsInFields(TStringList &values, const TStringList *fieldNames, const TStringList &constants,
                             const TConstantSources &sources)
{
    for (const std::string_view name : ExpandableValueNames) {
        const int index = ValueIndex(values, fieldNames, name);
        if (index < 0)
            continue;
        const std::string expanded = ExpandConstants(ValueText(values, fieldNames, index), constants, sources);
        // By position the whole line is replaced; by name only the value after the name is set.
        if (fieldNames)
            values.SetStrings(index, expanded);
        else
            values.SetValue(name, expanded);
    }
}

} // namespace qv
