#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace qv {

// The packed MS-DOS date and time of a moment in local time: date in the high
// 16 bits (years since 1980, month, day), time in the low 16 bits (hour,
// minute, seconds / 2). Moments before 1980 or after 2107 are clamped to the
// first or last representable one.
int32_t PackDosDate(const std::tm &local);
int32_t DosDateFromTime(std::time_t utc);

// The calendar fields of a packed date (tm_year counted from 1900, tm_mon
// from 0), or nothing when the packed value is not a valid date and time.
std::optional<std::tm> UnpackDosDate(int32_t packed);

// A file's three times; creation is empty where the file system keeps none.
struct FileTimes {
    std::optional<timespec> Created;
    timespec Modified{};
    timespec Accessed{};
};

// The times of path (symbolic links followed); throws FileError.
FileTimes GetFileTimes(const std::string &path);

// Sets the modification and/or access time of path; an empty one is left as
// it is. A creation time cannot be set on Linux. A symbolic link is never
// followed: it fails with SymbolicLinkError. Throws FileError.
void SetFileTimes(const std::string &path, std::optional<timespec> modified, std::optional<timespec> accessed);

} // namespace qv
