#include "engine/FileFilter.h"

#include "engine/JobItems.h"
#include "framework/TypedValue.h"
#include "framework/Wildcard.h"
#include "platform/FileAttributes.h"
#include "platform/FileTimes.h"

#include <limits>

namespace qv {

namespace {

constexpr double OneMillisecond = 1.0 / (24.0 * 60 * 60 * 1000);

// Two date-times less than a millisecond apart are the same moment.
int compareDateTimes(TDateTime a, TDateTime b)
{
    if (a < b ? b - a < OneMillisecond : a - b < OneMillisecond)
        return 0;
    return a < b ? -1 : 1;
}

// The values of one filter, read by name without the prefix.
class FilterValues {
public:
    FilterValues(const TStringList &values, const std::string &prefix) : values_(values), prefix_(prefix) {}

    std::string Text(std::string_view name) const { return values_.Values(prefix_ + std::string(name)); }
    bool On(std::string_view name) const { return Text(name) == "1"; }

private:
    const TStringList &values_;
    const std::string &prefix_;
};

bool nameMatches(const FilterValues &filter, const std::string &folder, const std::string &name,
                 bool matchFolderAndFile)
{
    std::string mask = filter.Text("FilterFilename");
    const bool isRegex = filter.On("FilterFilenameRegex");
    if (!isRegex && matchFolderAndFile && mask.find('/') == std::string::npos)
        mask = "*/" + mask;
    return WildcardMatch(mask, matchFolderAndFile ? folder + name : name,
                         filter.On("FilterFilenameCaseSensitive"), isRegex);
}

std::int64_t sizeBound(const FilterValues &filter, std::string_view valueName, std::string_view unitName)
{
    return SizeInBytes(XStrToInt64(filter.Text(valueName)), XStrToInt(filter.Text(unitName)));
}

bool sizeMatches(const FilterValues &filter, std::int64_t size)
{
    if (filter.On("FilterFileSizeFromEnabled") &&
        sizeBound(filter, "FilterFileSizeFrom", "FilterFileSizeFromUnit") > size)
        return false;
    return !filter.On("FilterFileSizeToEnabled") ||
           sizeBound(filter, "FilterFileSizeTo", "FilterFileSizeToUnit") >= size;
}

bool attributesMatch(const FilterValues &filter, int attr)
{
    static constexpr std::pair<std::string_view, int> tests[] = {
        {"FilterFileAttributeArchive", faArchive},
        {"FilterFileAttributeSystem", faSysFile},
        {"FilterFileAttributeHidden", faHidden},
        {"FilterFileAttributeReadonly", faReadOnly},
    };
    if (!filter.On("FilterFileAttributesEnabled"))
        return true;
    for (const auto &[name, bit] : tests) {
        const std::string wanted = filter.Text(name);
        if (wanted == "-1")
            continue;
        // Anything but "1", a missing value too, asks for the bit to be clear.
        if (HasAttribute(attr, bit) != (wanted == "1"))
            return false;
    }
    return true;
}

TDateTime encodeDateTime(const TDateParts &parts, const std::string &text)
{
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(parts.Year, parts.Month, parts.Day, date) ||
        !TryEncodeTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond, time))
        throw ConversionError(text, "date");
    return CombineDateTime(date, time);
}

// The names of one date bound's values.
struct DateBoundNames {
    std::string_view type, date, time, direction, days, hours;
    int millisecond; // of a fixed bound
};

constexpr DateBoundNames lowerDate{"FilterFileDateFromType",      "FilterFileDateFromDate",
                                   "FilterFileDateFromTime",      "FilterFileDateFromDirection",
                                   "FilterFileDateFromDays",      "FilterFileDateFromHours", 0};
// A fixed upper bound takes in the whole of its last second.
constexpr DateBoundNames upperDate{"FilterFileDateToType",      "FilterFileDateToDay",
                                   "FilterFileDateToTime",      "FilterFileDateToDirection",
                                   "FilterFileDateToDays",      "FilterFileDateToHours", 999};

// The bound's moment; NullDate for none.
TDateTime dateBound(const FilterValues &filter, const DateBoundNames &names)
{
    if (filter.Text(names.type) != "1")
        return RelativeDateTime(filter.Text(names.direction), filter.Text(names.days), Now(),
                                filter.Text(names.hours));
    TDateTime fixed = 0;
    for (std::string_view name : {names.date, names.time}) {
        const std::string text = filter.Text(name);
        if (!text.empty())
            fixed += StrDotToFloat(text);
    }
    if (fixed == 0)
        return NullDate;
    TDateParts parts = DecodeDateTime(fixed);
    parts.Millisecond = names.millisecond;
    return encodeDateTime(parts, FloatToStrDot(fixed));
}

bool datesMatch(const FilterValues &filter, std::int32_t date)
{
    const bool lowerOn = filter.On("FilterFileDateFromEnabled");
    const bool upperOn = filter.On("FilterFileDateToEnabled");
    if (!lowerOn && !upperOn)
        return true;
    TDateTime fileDate;
    try {
        fileDate = FileDateToDateTime(date);
    } catch (const EConvertError &) {
        return false; // a file time that is no date is outside every date bound
    }
    if (lowerOn) {
        const TDateTime bound = dateBound(filter, lowerDate);
        if (!IsNullDate(bound) && compareDateTimes(fileDate, bound) < 0)
            return false;
    }
    if (upperOn) {
        const TDateTime bound = dateBound(filter, upperDate);
        if (!IsNullDate(bound) && compareDateTimes(fileDate, bound) > 0)
            return false;
    }
    return true;
}

} // namespace

bool FileMatchesFilter(const TStringList &values, const std::string &folder, const std::string &name,
                       std::int64_t size, std::int32_t date, int attr, bool matchFolderAndFile,
                       bool useAttributes, bool useDate, const std::string &prefix)
{
    const FilterValues filter(values, prefix);
    return (!filter.On("FilterFilenameEnabled") || nameMatches(filter, folder, name, matchFolderAndFile)) &&
           sizeMatches(filter, size) && (!useAttributes || attributesMatch(filter, attr)) &&
           (!useDate || datesMatch(filter, date));
}

std::int64_t SizeInBytes(std::int64_t value, int unit)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if (unit < 0)
        return 0; // less than one byte per unit
    std::int64_t result = value;
    for (int i = 0; i < unit && result != 0; ++i)
        if (__builtin_mul_overflow(result, std::int64_t{1024}, &result))
            return value < 0 ? least : most;
    return result;
}

TDateTime RelativeDateTime(const std::string &direction, const std::string &days, TDateTime base,
                           const std::string &hours)
{
    if (direction.empty())
        return base;
    const double sign = XStrToInt(direction);
    TDateTime result = base;
    if (!days.empty())
        result += XStrToInt(days) * sign;
    if (!hours.empty())
        result = (result * 24 + XStrToInt(hours) * sign) / 24;
    return result;
}

TDateTime FileDateToDateTime(std::int32_t packed)
{
    const std::optional<std::tm> local = UnpackDosDate(packed);
    if (!local)
        throw ConversionError(std::to_string(packed), "date");
    return encodeDateTime({local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour,
                           local->tm_min, local->tm_sec, 0},
                          std::to_string(packed));
}

bool HasAttribute(int attr, int mask)
{
    return (attr & mask) == mask;
}

std::string AttributesToText(int attr)
{
    return {HasAttribute(attr, faArchive) ? 'A' : '-', HasAttribute(attr, faSysFile) ? 'S' : '-',
            HasAttribute(attr, faHidden) ? 'H' : '-', HasAttribute(attr, faReadOnly) ? 'R' : '-'};
}

void CopyFilterValues(const TStringList &source, TStringList &target, const std::string &prefix)
{
    for (const char *name : FilterValueNames) {
        const std::string fullName = prefix + name;
        if (source.IndexOfName(fullName) >= 0) {
            target.SetValue(fullName, source.Values(fullName));
        } else if (const int line = target.IndexOfName(fullName); line >= 0) {
            target.Delete(line);
        }
    }
}

} // namespace qv
