#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qv {

// A folder as the file system knows it, whatever path reached it: another
// spelling ("//", "/./", "/../"), a symbolic link to it, a bind mount of it.
struct FolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const FolderId &) const = default;
};

// The folder at path (links followed; "" is the current folder, as the
// folder part of a bare name); nothing when there is none.
std::optional<FolderId> FolderIdOf(const std::string &path);

// Whether two paths name one directory entry: the same name in the same
// folder. Hard links are two entries. Paths whose folders cannot be looked
// at are one entry only when they are the same text.
bool SameDirectoryEntry(std::string_view a, std::string_view b);

// SameDirectoryEntry for the files of one walk, which come folder by folder:
// the answer for the last pair of folders is kept.
class SameEntryCheck {
public:
    bool operator()(std::string_view a, std::string_view b);

private:
    bool known_ = false;
    std::string folderA_, folderB_;
    bool sameFolder_ = false;
};

} // namespace qv
