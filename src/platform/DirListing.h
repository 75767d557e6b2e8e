#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class EntryKind : uint8_t { File, Directory, Other };

// One directory entry as the program's scans see it.
struct DirEntry {
    std::string Name;
    EntryKind Kind = EntryKind::Other; // File = a regular file (also through a symbolic link)
    bool IsLink = false;               // the entry itself is a symbolic link: never descend into it
    int Error = 0;                     // errno when the entry could not be read (Kind is then Other)
    int64_t Size = 0;
    int32_t Time = 0;                  // modification time as a packed DOS date (local time)
    timespec Modified{};               // modification time, UTC
    int Attr = 0;                      // fa* bits, faDirectory included

    bool IsFile() const { return Kind == EntryKind::File; }
    bool IsDirectory() const { return Kind == EntryKind::Directory; }
};

// What a listing reads beyond names and kinds: the details cost one stat per
// entry, the attributes one extended-attribute read per entry on top.
enum DirFields : unsigned {
    ListNames = 0,
    ListDetails = 1,                     // Size, Time, Modified, Attr without stored bits
    ListAttributes = 2 | ListDetails,    // Attr complete
    ListAll = ListAttributes,
};

// The entries of dir other than "." and ".." and the program's own temporary
// files (IsTempName), sorted by name (byte order).
// An entry that vanishes while it is listed is left out; one that cannot be
// read (a link loop, a link into a folder the user may not search) is listed
// with its Error, so that one bad entry costs no more than itself. Throws
// FileError when dir cannot be read.
std::vector<DirEntry> ListDirectory(const std::string &dir, unsigned fields = ListAll);

// Makes listings ignore the kinds the file system gives with the names and
// look at each entry instead, as they do where it gives none (tests list
// both ways). For the whole process.
void SetListingIgnoresEntryKinds(bool ignore);

// The entry of one path (symbolic links followed, Name = the last path
// component), or nothing when it does not exist. Throws FileError for other
// failures.
std::optional<DirEntry> FindEntry(const std::string &path, unsigned fields = ListAll);

} // namespace qv
