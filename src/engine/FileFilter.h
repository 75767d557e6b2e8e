#pragma once

#include "framework/values/TypedValueDateTime.h"
#include "platform/StringList.h"
#include "regex/Regex.h"

#include <array>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The filter's value names are FilterValueNames (engine/JobItems.h).

// Whether one file passes the filter held in values (names with prefix in
// front). The stages run in order (name, lower and upper size, attributes,
// lower and upper date) and the first that fails decides; a stage after it,
// or one switched off, never stops the test. matchFolderAndFile tests the name
// mask against folder + name, where a wildcard mask without a "/" gets "*/" in
// front, so it matches the name in any folder; useAttributes and useDate
// switch those stages on at all. date is the packed DOS modification time
// (local time), which fixed date bounds are compared with, attr the fa* bits.
// A bound relative to now is a moment, now moved by exact seconds (a day is
// 86,400), compared with modified, the file's modification time, when the
// caller knows it, else with the moment of date: so the bound holds across a
// change of the clocks. A value of a stage that runs that does not convert
// throws its EConvertError; a packed date that is no date is outside every
// date bound.
bool FileMatchesFilter(const TStringList &values, const std::string &folder, const std::string &name,
                       std::int64_t size, std::int32_t date, int attr, bool matchFolderAndFile,
                       bool useAttributes, bool useDate, const std::string &prefix = "",
                       std::optional<timespec> modified = std::nullopt);

// FileMatchesFilter's test read once for many files: the values are looked
// up, the name pattern built and the fixed bounds converted when it is made.
// A value that does not convert still stops only the test of a file that
// reaches its stage, with the same error. Threads may share it.
class TPreparedFileFilter {
public:
    TPreparedFileFilter(const TStringList &values, bool matchFolderAndFile, bool useAttributes, bool useDate,
                        const std::string &prefix = "");

    bool Matches(std::string_view folder, std::string_view name, std::int64_t size, std::int32_t date, int attr,
                 std::optional<timespec> modified = std::nullopt) const;

    // The clock that bounds relative to now are taken from, at each test.
    std::function<std::chrono::system_clock::time_point()> Clock = [] { return std::chrono::system_clock::now(); };

private:
    // A size bound in bytes, or the error its values gave.
    struct SizeBound {
        bool on = false;
        std::int64_t bytes = 0;
        std::exception_ptr error;
    };
    // A date bound: a fixed local date-time (NullDate for none), or the
    // seconds a bound relative to the moment of each test lies from it, or
    // the error its values gave.
    struct DateBound {
        bool on = false;
        bool fixed = false;
        TDateTime moment = NullDate;
        std::int64_t fromNow = 0;
        std::exception_ptr error;
    };
    // One attribute bit: -1 either way, 1 set, 0 clear.
    struct AttributeTest {
        int bit;
        int wanted;
    };

    bool nameMatches(std::string_view folder, std::string_view name) const;
    static bool withinLower(const SizeBound &bound, std::int64_t size);
    static bool withinUpper(const SizeBound &bound, std::int64_t size);
    bool attributesMatch(int attr) const;
    bool datesMatch(std::int32_t date, const std::optional<timespec> &modified) const;
    // Whether the file passes one bound (sign -1 lower, 1 upper).
    bool withinDate(const DateBound &bound, int sign, TDateTime fileDate, std::int32_t date,
                    const std::optional<timespec> &modified) const;

    bool matchFolderAndFile_ = false;
    std::optional<RegExMatcher> nameMatcher_; // set when the name stage is on
    SizeBound lowerSize_, upperSize_;
    bool attributesOn_ = false;
    std::array<AttributeTest, 4> attributes_{};
    DateBound lowerDate_, upperDate_;
};

// value units of 1024 to the power unit (0 bytes, 1 KB, 2 MB, 3 GB); a result
// beyond the 64-bit range is held at its end.
std::int64_t SizeInBytes(std::int64_t value, int unit);

// base moved by days and hours into the past (direction "-1") or the future
// ("1"); an empty direction leaves base as it is, an empty days or hours adds
// nothing. Throws EConvertError when a text is not an integer.
TDateTime RelativeDateTime(const std::string &direction, const std::string &days, TDateTime base,
                           const std::string &hours);
// The same move as exact seconds: a day across a change of the clocks is
// still 86,400 of them.
std::int64_t RelativeSeconds(const std::string &direction, const std::string &days, const std::string &hours);

// The local date-time of a packed DOS date; throws EConvertError when the
// packed value is no date.
TDateTime FileDateToDateTime(std::int32_t packed);

// True when every bit of mask is set in attr.
bool HasAttribute(int attr, int mask);

// "A", "S", "H", "R" for archive, system, hidden and read-only, "-" for each
// that is clear: "A--R".
std::string AttributesToText(int attr);

// Makes the filter values of target (names with prefix) those of source: a
// value source lacks or holds empty is removed from target.
void CopyFilterValues(const TStringList &source, TStringList &target, const std::string &prefix = "");

} // namespace qv
