/*
 * Opens a folder one level at a time below a root and keeps every level's handle, so that later
 * work goes through the folders that were opened rather than through paths that could now lead
 * elsewhere. The root is opened by path; each deeper level is opened by its single name through
 * its parent's handle, refusing links. The same handle-based approach serves the helpers: paths
 * resolved through /proc, a check that a file opened by path is the entry it should be, and
 * depth-first removal of empty folders.
 */
#include "platform/FolderFromRoot.h"

#include "platform/FileError.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Each level is opened by one name through its parent's handle, so refusing a link in that last
// component refuses links at every level.
constexpr int LevelFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string withoutTrailingSlashes(std::string path)
{
    // A bare "/" is kept: "a/b//" becomes "a/b", "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string joined(const std::string &folder, const std::string &name)
{
    // Avoids a doubled slash under the root: "/" and "x" give "/x".
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names that lead from root down to folder; nothing when folder is not
// below root by whole names.
std::optional<std::vector<std::string>> levelsBelow(const std::string &root, const std::string &folder)
{
    if (folder == root)
        return std::vector<std::string>();
    // Whole names only: root "/a" does not contain "/ab", since the character after the root must
    // be "/"; a root of "/" contains every absolute path.
    if (!folder.starts_with(root) || (root != "/" && folder[root.size()] != '/'))
        return std::nullopt;
    std::vector<std::string> names = PathComponents(std::string_view(folder).substr(root.size()));
    // "." or ".." would reach a folder that is not the next level down, breaking the chain of
    // handles.
    if (std::ranges::any_of(names, [](const std::string &name) { return name == "." || name == ".."; }))
        return std::nullopt;
    return names;
}

FolderHandle openAsGiven(const std::string &path)
{
    // Unlike the levels below it, the root is opened without O_NOFOLLOW, so links in its path are
    // followed.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(errno, "Cannot open folder", path);
    return FolderHandle(fd, path);
}

FolderHandle openLevel(const FolderHandle &parent, const std::string &name)
{
    const std::string path = joined(parent.Path(), name);
    const int fd = openat(parent.Fd(), name.c_str(), LevelFlags);
    if (fd < 0) {
        // A link (ELOOP) or a file (ENOTDIR) where the folder was.
        const int error = errno == ELOOP || errno == ENOTDIR ? FolderReplacedError : errno;
        ThrowFileError(error, "Cannot open folder", path);
    }
    return FolderHandle(fd, path);
}

// The names of the folders in folder (no links), sorted, so that removals
// come in a stable order.
std::vector<std::string> subfolderNames(const FolderHandle &folder)
{
    // A description of its own: reading must not move the handle's position.
    const int fd = openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Closing the DIR also closes fd; only when fdopendir fails is fd still left to close by hand.
    std::unique_ptr<DIR, int (*)(DIR *)> dir(fdopendir(fd), &closedir);
    if (!dir) {
        close(fd);
        return {};
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems leave the type unknown; looking without following the link keeps links
        // to folders out.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = fstatat(folder.Fd(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names.emplace_back(name);
    }
    std::ranges::sort(names);
    return names;
}

} // namespace

FolderFromRoot::FolderFromRoot(const std::string &root, const std::string &folder)
{
    const std::string top = withoutTrailingSlashes(root);
    const std::string bottom = withoutTrailingSlashes(folder);
    const std::optional<std::vector<std::string>> names = levelsBelow(top, bottom);
    // A folder not below root is opened as given and becomes level 0, with no levels below it.
    levels_.push_back(openAsGiven(names ? top : bottom));
    // A placeholder keeps names_[i] matched to levels_[i].
    names_.emplace_back();
    for (const std::string &name : names.value_or(std::vector<std::string>())) {
        levels_.push_back(openLevel(levels_.back(), name));
        names_.push_back(name);
    }
}

void FolderFromRoot::RemoveLevel(std::size_t level) const
{
    // level must be at least 1, since the name is removed through the handle of the level above.
    if (unlinkat(levels_[level - 1].Fd(), names_[level].c_str(), AT_REMOVEDIR) != 0)
        ThrowFileError(errno, "Cannot remove the folder", levels_[level].Path());
}

std::string PathThrough(const FolderHandle &folder, const std::string &name)
{
    // For example, handle 7 and name "x" give "/proc/self/fd/7/x".
    return "/proc/self/fd/" + std::to_string(folder.Fd()) + "/" + name;
}

void CheckOpenedThrough(const FolderHandle &folder, const std::string &name, int fd, const std::string &path)
{
    struct stat entry, opened;
    if (fstat(fd, &opened) != 0)
        ThrowFileError(errno, "Cannot open file", path);
    // The same device and inode prove fd is that entry; an entry that is gone also counts as
    // replaced.
    if (fstatat(folder.Fd(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || entry.st_dev != opened.st_dev ||
        entry.st_ino != opened.st_ino)
        ThrowFileError(FolderReplacedError, "Cannot open file", path);
}

void PruneEmptyFolders(const FolderHandle &folder, const std::function<bool(const std::string &)> &keep,
                       const std::function<void(const std::string &)> &removed)
{
    for (const std::string &name : subfolderNames(folder)) {
        const std::string path = joined(folder.Path(), name);
        // A kept folder is not even opened, so nothing inside it is removed.
        if (keep && keep(path))
            continue;
        const int fd = openat(folder.Fd(), name.c_str(), LevelFlags);
        // A link, a vanished folder or one that cannot be opened is skipped.
        if (fd < 0)
            continue;
        // Emptying the subfolder first lets the removal below succeed when it held only empty
        // folders.
        PruneEmptyFolders(FolderHandle(fd, path), keep, removed);
        // Fails, as wanted, when the folder is not empty.
        if (unlinkat(folder.Fd(), name.c_str(), AT_REMOVEDIR) == 0 && removed)
            removed(path);
    }
}

} // namespace qv
