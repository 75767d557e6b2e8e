/*
 * Reads a file filter from named values once and tests files against it stage by stage;
 * FileMatchesFilter builds a one-off TPreparedFileFilter for a single test. The constructor reads
 * each stage's values through FilterValues, builds the name matcher and converts the size and date
 * bounds. Any conversion error is kept in its bound instead of thrown, so it surfaces from Matches
 * only when a file reaches that stage. Fixed date bounds compare TDateTime day numbers, while
 * relative ones compare system-clock moments taken from Clock at each test. The free helpers
 * convert sizes, relative offsets, packed DOS dates and attribute bits.
 */
#include "engine/FileFilter.h"

#include "engine/JobItems.h"
#include "framework/values/TypedValue.h"
#include "framework/text/Wildcard.h"
#include "regex/Regex.h"
#include "platform/FileAttributes.h"
#include "platform/FileTimes.h"

#include <ctime>
#include <limits>

namespace qv {

namespace {

// A millisecond as a fraction of a day, the unit TDateTime counts in: 1 / 86,400,000.
constexpr double OneMillisecond = 1.0 / (24.0 * 60 * 60 * 1000);

// Two date-times less than a millisecond apart are the same moment.
int compareDateTimes(TDateTime a, TDateTime b)
{
    // The larger minus the smaller keeps the difference non-negative, so 0.5 and 0.5 + 0.5e-8
    // compare as 0.
    if (a < b ? b - a < OneMillisecond : a - b < OneMillisecond)
        return 0;
    return a < b ? -1 : 1;
}

using Moment = std::chrono::system_clock::time_point;

// Two moments less than a millisecond apart are the same.
int compareMoments(Moment a, Moment b)
{
    // The same rule as compareDateTimes, on clock moments instead of day numbers.
    if (a < b ? b - a < std::chrono::milliseconds(1) : a - b < std::chrono::milliseconds(1))
        return 0;
    return a < b ? -1 : 1;
}

Moment momentOf(const timespec &time)
{
    // Seconds and nanoseconds are summed, then cast to the clock's duration, which truncates if
    // that duration is coarser than a nanosecond.
    return Moment(std::chrono::duration_cast<Moment::duration>(std::chrono::seconds(time.tv_sec) +
                                                               std::chrono::nanoseconds(time.tv_nsec)));
}

// The moment of a packed local time, which the caller found to be a date; in
// the hour the clocks repeat, the system picks one of its two moments.
Moment momentOfPacked(std::int32_t packed)
{
    std::tm local = *UnpackDosDate(packed);
    // With -1, mktime decides whether daylight saving applies, so the packed wall-clock time is
    // read as local time in any season.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The values of one filter, read by name without the prefix.
class FilterValues {
public:
    // Holds references, so values and prefix must outlive it; it is used only inside the
    // constructor.
    FilterValues(const TStringList &values, const std::string &prefix) : values_(values), prefix_(prefix) {}

    // The prefix goes straight in front, so prefix "Zip" and name "FilterFilename" look up
    // "ZipFilterFilename".
    std::string Text(std::string_view name) const { return values_.Values(prefix_ + std::string(name)); }
    // Only the exact text "1" is on; "true" or " 1" count as off.
    bool On(std::string_view name) const { return Text(name) == "1"; }

private:
    const TStringList &values_;
    const std::string &prefix_;
};

// Date and time are encoded separately and combined; an out-of-range part, such as month 13 or
// hour 24, throws with text named as the bad date.
TDateTime encodeDateTime(const TDateParts &parts, const std::string &text)
{
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(parts.Year, parts.Month, parts.Day, date) ||
        !TryEncodeTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond, time))
        throw ConversionError(text, "date");
    return CombineDateTime(date, time);
}

// The names of one size bound's values.
struct SizeBoundNames {
    std::string_view enabled, value, unit;
};

// Unprefixed names; FilterValues adds the prefix when reading.
constexpr SizeBoundNames lowerSize{"FilterFileSizeFromEnabled", "FilterFileSizeFrom", "FilterFileSizeFromUnit"};
constexpr SizeBoundNames upperSize{"FilterFileSizeToEnabled", "FilterFileSizeTo", "FilterFileSizeToUnit"};

// The names of one date bound's values.
struct DateBoundNames {
    std::string_view enabled, type, date, time, direction, days, hours;
    int millisecond; // of a fixed bound
};

// A fixed lower bound starts at millisecond 0 of its second. The upper bound's date value is named
// FilterFileDateToDay, not ...ToDate.
constexpr DateBoundNames lowerDate{"FilterFileDateFromEnabled",   "FilterFileDateFromType",
                                   "FilterFileDateFromDate",      "FilterFileDateFromTime",
                                   "FilterFileDateFromDirection", "FilterFileDateFromDays",
                                   "FilterFileDateFromHours",     0};
// A fixed upper bound takes in the whole of its last second.
constexpr DateBoundNames upperDate{"FilterFileDateToEnabled",   "FilterFileDateToType",
                                   "FilterFileDateToDay",       "FilterFileDateToTime",
                                   "FilterFileDateToDirection", "FilterFileDateToDays",
                                   "FilterFileDateToHours",     999};

// The moment of a fixed date bound; NullDate for none.
TDateTime fixedMoment(const FilterValues &filter, const DateBoundNames &names)
{
    TDateTime fixed = 0;
    // Date and time are dot-decimal day numbers that add up, so a date of 45000 and a time of 0.5
    // give 45000.5; an empty text adds nothing.
    for (std::string_view name : {names.date, names.time}) {
        const std::string text = filter.Text(name);
        if (!text.empty())
            fixed += StrDotToFloat(text);
    }
    // Both empty, or a sum of zero, means no fixed bound; withinDate then lets every file through.
    if (fixed == 0)
        return NullDate;
    TDateParts parts = DecodeDateTime(fixed);
    // The decoded milliseconds are replaced: the default DateToTime of 0.999999270832631 decodes
    // to about 23:59:59.937 and becomes 23:59:59.999 for the upper bound.
    parts.Millisecond = names.millisecond;
    // The error names the summed value as text.
    return encodeDateTime(parts, FloatToStrDot(fixed));
}

// Runs convert now; an error it throws is kept in error, to be thrown when a
// file's test reaches the bound.
template <typename Convert> void convertOrKeepError(Convert convert, std::exception_ptr &error)
{
    try {
        convert();
    } catch (...) {
        // Any exception type is kept, not only conversion errors.
        error = std::current_exception();
    }
}

} // namespace

TPreparedFileFilter::TPreparedFileFilter(const TStringList &values, bool matchFolderAndFile, bool useAttributes,
                                         bool useDate, const std::string &prefix)
    : matchFolderAndFile_(matchFolderAndFile)
{
    const FilterValues filter(values, prefix);
    if (filter.On("FilterFilenameEnabled")) {
        const std::string mask = filter.Text("FilterFilename");
        // Case-insensitive unless the switch is exactly "1".
        const bool caseLess = !filter.On("FilterFilenameCaseSensitive");
        if (filter.On("FilterFilenameRegex"))
            nameMatcher_.emplace(mask, caseLess);
        else if (matchFolderAndFile && mask.find('/') == std::string::npos)
            nameMatcher_.emplace(WildcardMatchRegEx("*/" + mask), caseLess);
        else
            nameMatcher_.emplace(WildcardMatchRegEx(mask), caseLess);
    }
    // Runs the same code for both bounds through pointer pairs. on stays set even when conversion
    // fails, so the kept error is reached later.
    for (auto [bound, names] : {std::pair{&lowerSize_, &lowerSize}, std::pair{&upperSize_, &upperSize}}) {
        bound->on = filter.On(names->enabled);
        if (bound->on)
            convertOrKeepError(
                [&] {
                    // The value before the unit: when both are wrong, the error names the value.
                    const std::int64_t value = XStrToInt64(filter.Text(names->value));
                    // 5 with unit 2 gives 5 × 1024 × 1024 = 5,242,880 bytes; an overflow is
                    // clamped by SizeInBytes.
                    bound->bytes = SizeInBytes(value, XStrToInt(filter.Text(names->unit)));
                },
                bound->error);
    }
    // The attribute stage needs both the caller's useAttributes and the stored switch.
    attributesOn_ = useAttributes && filter.On("FilterFileAttributesEnabled");
    if (attributesOn_) {
        static constexpr std::pair<std::string_view, int> tests[] = {
            {"FilterFileAttributeArchive", faArchive},
            {"FilterFileAttributeSystem", faSysFile},
            {"FilterFileAttributeHidden", faHidden},
            {"FilterFileAttributeReadonly", faReadOnly},
        };
        // attributes_ has four entries, one per row of tests, and the same index pairs them.
        for (size_t i = 0; i < attributes_.size(); ++i) {
            const std::string wanted = filter.Text(tests[i].first);
            // Anything but "1", a missing value too, asks for the bit to be clear.
            attributes_[i] = {tests[i].second, wanted == "-1" ? -1 : wanted == "1" ? 1 : 0};
        }
    }
    for (auto [bound, names] : {std::pair{&lowerDate_, &lowerDate}, std::pair{&upperDate_, &upperDate}}) {
        // The date stage needs useDate; a bound that is off keeps fixed, moment and fromNow at
        // their defaults.
        bound->on = useDate && filter.On(names->enabled);
        if (!bound->on)
            continue;
        // Type "1" is a fixed bound; any other type, an empty one too, is relative to now.
        bound->fixed = filter.Text(names->type) == "1";
        if (bound->fixed)
            convertOrKeepError([&] { bound->moment = fixedMoment(filter, *names); }, bound->error);
        else
            convertOrKeepError(
                [&] {
                    // Only the offset in seconds is stored; withinDate adds it to Clock at each
                    // test.
                    bound->fromNow = RelativeSeconds(filter.Text(names->direction), filter.Text(names->days),
                                                     filter.Text(names->hours));
                },
                bound->error);
    }
}

bool TPreparedFileFilter::Matches(std::string_view folder, std::string_view name, std::int64_t size,
                                  std::int32_t date, int attr, std::optional<timespec> modified) const
{
    // The && chain gives the stage order and stops at the first failure. A kept error is thrown
    // only when its stage is evaluated, so a file rejected by name never meets a bad size value.
    return (!nameMatcher_ || nameMatches(folder, name)) && withinLower(lowerSize_, size) &&
           withinUpper(upperSize_, size) && (!attributesOn_ || attributesMatch(attr)) && datesMatch(date, modified);
}

bool TPreparedFileFilter::nameMatches(std::string_view folder, std::string_view name) const
{
    // Without folder matching, only the bare name is tested.
    if (!matchFolderAndFile_)
        return nameMatcher_->Matches(name);
    // Kept per thread: joining folder and name allocates nothing after the first file.
    thread_local std::string subject;
    // assign and append reuse the buffer's capacity from earlier files.
    subject.assign(folder).append(name);
    return nameMatcher_->Matches(subject);
}

bool TPreparedFileFilter::withinLower(const SizeBound &bound, std::int64_t size)
{
    if (!bound.on)
        return true;
    if (bound.error)
        std::rethrow_exception(bound.error);
    // Inclusive: a lower bound of 1024 accepts a file of exactly 1024 bytes.
    return bound.bytes <= size;
}

bool TPreparedFileFilter::withinUpper(const SizeBound &bound, std::int64_t size)
{
    if (!bound.on)
        return true;
    // Rethrows the same stored exception for every file that reaches this stage.
    if (bound.error)
        std::rethrow_exception(bound.error);
    // Inclusive, like the lower bound.
    return bound.bytes >= size;
}

bool TPreparedFileFilter::attributesMatch(int attr) const
{
    for (const AttributeTest &test : attributes_)
        if (test.wanted >= 0 && HasAttribute(attr, test.bit) != (test.wanted == 1))
            return false;
    return true;
}

bool TPreparedFileFilter::datesMatch(std::int32_t date, const std::optional<timespec> &modified) const
{
    // With both bounds off the packed date is never decoded, so even an invalid one passes.
    if (!lowerDate_.on && !upperDate_.on)
        return true;
    TDateTime fileDate;
    try {
        // Only conversion errors are caught here; anything else propagates.
        fileDate = FileDateToDateTime(date);
    } catch (const EConvertError &) {
        return false; // a file time that is no date is outside every date bound
    }
    // Lower uses sign -1 and upper 1, so compare × sign <= 0 means the file is at or after the
    // lower bound and at or before the upper one.
    return withinDate(lowerDate_, -1, fileDate, date, modified) && withinDate(upperDate_, 1, fileDate, date, modified);
}

bool TPreparedFileFilter::withinDate(const DateBound &bound, int sign, TDateTime fileDate, std::int32_t date,
                                     const std::optional<timespec> &modified) const
{
    if (!bound.on)
        return true;
    if (bound.error)
        std::rethrow_exception(bound.error);
    if (bound.fixed)
        return IsNullDate(bound.moment) || compareDateTimes(fileDate, bound.moment) * sign <= 0;
    // A relative bound moves with the clock, so it is taken at each test.
    const Moment limit = Clock() + std::chrono::seconds(bound.fromNow);
    // The file's own timespec wins; otherwise the packed local date goes through mktime. Direction
    // -1 with 7 days puts the limit at now minus 604,800 s, and a lower bound then passes files
    // modified since then.
    return compareMoments(modified ? momentOf(*modified) : momentOfPacked(date), limit) * sign <= 0;
}

bool FileMatchesFilter(const TStringList &values, const std::string &folder, const std::string &name,
                       std::int64_t size, std::int32_t date, int attr, bool matchFolderAndFile,
                       bool useAttributes, bool useDate, const std::string &prefix,
                       std::optional<timespec> modified)
{
    // Each call repeats the lookups and the pattern build; a prepared filter avoids this for many
    // files.
    return TPreparedFileFilter(values, matchFolderAndFile, useAttributes, useDate, prefix)
        .Matches(folder, name, size, date, attr, modified);
}

std::int64_t SizeInBytes(std::int64_t value, int unit)
{
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if (unit < 0)
        return 0; // less than one byte per unit
    std::int64_t result = value;
    // Multiplies by 1024 once per unit and stops early at 0. An overflow saturates by the sign of
    // value, so 2^60 with unit 1 gives the largest int64.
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
    // direction is parsed as an integer and used as a multiplier on days and hours.
    const double sign = XStrToInt(direction);
    TDateTime result = base;
    if (!days.empty())
        result += XStrToInt(days) * sign;
    // Hours are applied by going to hours and back: base 10.0 with direction -1, days 1 and hours
    // 12 gives (9 × 24 − 12) / 24 = 8.5.
    if (!hours.empty())
        result = (result * 24 + XStrToInt(hours) * sign) / 24;
    return result;
}

std::int64_t RelativeSeconds(const std::string &direction, const std::string &days, const std::string &hours)
{
    // An empty direction gives 0 even when days or hours are set.
    if (direction.empty())
        return 0;
    const std::int64_t sign = XStrToInt(direction);
    const std::int64_t dayCount = days.empty() ? 0 : XStrToInt(days);
    const std::int64_t hourCount = hours.empty() ? 0 : XStrToInt(hours);
    // "-1", "2", "3" gives −(172,800 + 10,800) = −183,600.
    return sign * (dayCount * 86400 + hourCount * 3600);
}

TDateTime FileDateToDateTime(std::int32_t packed)
{
    const std::optional<std::tm> local = UnpackDosDate(packed);
    if (!local)
        throw ConversionError(std::to_string(packed), "date");
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the milliseconds are always
    // 0.
    return encodeDateTime({local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour,
                           local->tm_min, local->tm_sec, 0},
                          std::to_string(packed));
}

bool HasAttribute(int attr, int mask)
{
    // A mask of 0 is always satisfied.
    return (attr & mask) == mask;
}

std::string AttributesToText(int attr)
{
    // The letters always come in the order A, S, H, R.
    return {HasAttribute(attr, faArchive) ? 'A' : '-', HasAttribute(attr, faSysFile) ? 'S' : '-',
            HasAttribute(attr, faHidden) ? 'H' : '-', HasAttribute(attr, faReadOnly) ? 'R' : '-'};
}

void CopyFilterValues(const TStringList &source, TStringList &target, const std::string &prefix)
{
    // Only names in FilterValueNames are touched; the other values of target stay as they are.
    for (const char *name : FilterValueNames) {
        const std::string fullName = prefix + name;
        // A name found in source is copied over; one missing from source is deleted from target if
        // present.
        if (source.IndexOfName(fullName) >= 0) {
            target.SetValue(fullName, source.Values(fullName));
        } else if (const int line = target.IndexOfName(fullName); line >= 0) {
            target.Delete(line);
        }
    }
}

} // namespace qv
