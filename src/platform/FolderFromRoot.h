#pragma once

#include "platform/FolderWalk.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// A folder reached from the root it was found under, one level at a time:
// root is opened as given (links on the way followed: the user chose it),
// each level below it without following a symbolic link, so a folder that
// another program replaced by a link after a scan is never gone through.
// The levels stay open, and work through them reaches the folders that were
// opened, whatever is renamed meanwhile. A folder that is not inside root (by
// whole path components) is its own root. Nothing is created.
class FolderFromRoot {
public:
    // Throws FileError: FolderReplacedError for a level that is no folder
    // any more (a link or a file in its place), the system's error otherwise.
    FolderFromRoot(const std::string &root, const std::string &folder);

    const FolderHandle &Folder() const { return levels_.back(); }
    // The levels below the root: 0 when the folder is its own root.
    std::size_t Depth() const { return levels_.size() - 1; }
    // Level 0 is the root, Depth() the folder itself.
    const FolderHandle &Level(std::size_t level) const { return levels_[level]; }
    // Removes the empty folder at level (1 to Depth()) through its parent's
    // handle. Throws FileError.
    void RemoveLevel(std::size_t level) const;

private:
    std::vector<FolderHandle> levels_;
    std::vector<std::string> names_; // of each level in the one above; names_[0] unused
};

// A path to name in folder that the system resolves through the open handle
// (/proc/self/fd), so that a call taking a path reaches the folder that was
// opened, whatever is renamed meanwhile. Valid while the handle is open: for
// work done before it is closed.
std::string PathThrough(const FolderHandle &folder, const std::string &name);

// Throws FileError FolderReplacedError (naming path) unless fd, a file opened
// by path, is the entry name of folder: a folder on the way was replaced by a
// link after folder was opened.
void CheckOpenedThrough(const FolderHandle &folder, const std::string &name, int fd, const std::string &path);

// Removes, depth first, every empty folder below folder (folder itself stays)
// through open handles: a symbolic link is neither followed nor removed. A
// folder for which keep(path) is true stays, with everything in it; removed
// hears of each folder removed, by path. Folders that cannot be read or
// removed stay, silently.
void PruneEmptyFolders(const FolderHandle &folder, const std::function<bool(const std::string &)> &keep,
                       const std::function<void(const std::string &)> &removed);

} // namespace qv
