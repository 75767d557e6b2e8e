/*
 * Converts between moments and packed MS-DOS dates and reads or sets a file's times. Packing
 * clamps years outside 1980 to 2107 instead of letting them overflow the 7-bit year field, and
 * unpacking checks every field so an impossible packed value yields nothing rather than a
 * normalised date. Reading uses statx to get a creation time where the file system has one;
 * setting refuses symbolic links both before and during the call.
 */
#include "platform/FileTimes.h"

#include "platform/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qv {

int32_t PackDosDate(const std::tm &local)
{
    const int year = local.tm_year + 1900;
    if (year < 1980)
        return static_cast<int32_t>((1u << 5 | 1u) << 16); // 1980-01-01 00:00:00
    if (year > 2107) // 2107-12-31 23:59:58
        return static_cast<int32_t>((127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u));
    // For example, 2024-03-15 14:30:47 packs as date (44 << 9 | 3 << 5 | 15) and time (14 << 11 |
    // 30 << 5 | 23): odd seconds are lost, so unpacking gives 14:30:46.
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
    const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
    return static_cast<int32_t>(date << 16 | time);
}

int32_t DosDateFromTime(std::time_t utc)
{
    std::tm local{};
    // An empty tm has tm_year 0, that is 1900, so it takes the before-1980 branch of PackDosDate.
    if (!localtime_r(&utc, &local))
        return PackDosDate(std::tm{}); // beyond what the calendar can hold: the earliest date
    return PackDosDate(local);
}

std::optional<std::tm> UnpackDosDate(int32_t packed)
{
    const uint32_t value = static_cast<uint32_t>(packed);
    std::tm fields{};
    // The 7-bit year counts from 1980, so adding 80 gives tm's count from 1900: 1980 to 2107.
    fields.tm_year = int(value >> 25) + 80;
    fields.tm_mon = int(value >> 21 & 0x0F) - 1;
    fields.tm_mday = int(value >> 16 & 0x1F);
    fields.tm_hour = int(value >> 11 & 0x1F);
    fields.tm_min = int(value >> 5 & 0x3F);
    fields.tm_sec = int(value & 0x1F) * 2;
    // Lets mktime work out daylight saving itself instead of taking a guess from here.
    fields.tm_isdst = -1;
    // February has 29 days here; the leap test below rejects the 29th in other years, such as
    // 2100.
    static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = fields.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > monthDays[fields.tm_mon] ||
        (fields.tm_mon == 1 && fields.tm_mday == 29 && !leap) || fields.tm_hour > 23 || fields.tm_min > 59 ||
        fields.tm_sec > 59)
        return std::nullopt;
    return fields;
}

FileTimes GetFileTimes(const std::string &path)
{
    struct statx st;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        ThrowFileError(errno, "Cannot read the times of", path);
    FileTimes times;
    times.Modified = {static_cast<time_t>(st.stx_mtime.tv_sec), long(st.stx_mtime.tv_nsec)};
    times.Accessed = {static_cast<time_t>(st.stx_atime.tv_sec), long(st.stx_atime.tv_nsec)};
    // The kernel sets STATX_BTIME in the mask only when it filled the creation time.
    if (st.stx_mask & STATX_BTIME)
        times.Created = timespec{static_cast<time_t>(st.stx_btime.tv_sec), long(st.stx_btime.tv_nsec)};
    return times;
}

void SetFileTimes(const std::string &path, std::optional<timespec> modified, std::optional<timespec> accessed)
{
    // UTIME_OMIT leaves that time as it is; the array is access then modification, as utimensat
    // takes them.
    const timespec omit{0, UTIME_OMIT};
    const timespec times[2] = {accessed.value_or(omit), modified.value_or(omit)};
    struct stat st;
    // A failed lstat falls through, so utimensat reports the real error.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ThrowFileError(SymbolicLinkError, "Cannot set the times of", path);
    // A link swapped in since the look gets its own times, never its target's.
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(errno, "Cannot set the times of", path);
}

} // namespace qv
