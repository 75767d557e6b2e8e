#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// An open folder, closed with the object.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FolderHandle();
    FolderHandle(FolderHandle &&other) noexcept;
    FolderHandle &operator=(FolderHandle &&other) noexcept;

    int Fd() const { return fd_; }
    // The path it was opened by, for messages and callers' records.
    const std::string &Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Opens path as a folder, creating it and its missing parents first (links on
// the way are followed: the caller chose this path). Throws FileError.
FolderHandle OpenFolder(const std::string &path);

// Opens the folder reached from base through components (each a single name,
// no "/", "." or ".."), creating the ones that are missing. A symbolic link
// among them is never followed: it raises FileError ELOOP, so nothing below
// base can be reached through a link planted there.
FolderHandle OpenFolderBelow(const FolderHandle &base, const std::vector<std::string> &components);

// A new file for the name in an open folder: written without a name and given
// the name only when complete. CommitNew takes the name when it is free;
// CommitReplacing replaces a file or link of that name in one step (never
// writing through the link; a folder of that name stays and the commit fails).
// Without a commit nothing is left behind.
class NewFileInFolder {
public:
    NewFileInFolder(const FolderHandle &folder, std::string name); // throws FileError
    ~NewFileInFolder();
    NewFileInFolder(const NewFileInFolder &) = delete;
    NewFileInFolder &operator=(const NewFileInFolder &) = delete;

    int Fd() const { return fd_; }
    const std::string &Path() const { return path_; }
    void Write(std::string_view bytes);
    // Whether something has the name now (a link counts, not what it points to).
    bool TargetExists() const;
    // Starts writing the content to disk without waiting for it.
    void StartFlush();
    // Waits until the content is on disk; a replacement must come after it, so
    // that a crash leaves the old content or the new.
    void Flush();
    // False, leaving everything as it was, when the name is taken.
    bool CommitNew();
    void CommitReplacing();

private:
    // Gives the file the name, in one step that fails when the name is taken;
    // the errno, EEXIST then.
    int placeAs(const std::string &name);
    void discard();

    int folderFd_;
    std::string name_;
    std::string path_;
    std::string tempName_; // empty while the file has no name (O_TMPFILE)
    int fd_ = -1;
};

// Sets the modification time of an open file or folder (the access time is
// left alone). Throws FileError naming path.
void SetModificationTime(int fd, const std::string &path, std::time_t time);

// Sets the archive, system and hidden bits (stored) and, for a file, read-only
// (every write bit cleared) on an open file or folder created by this program.
// Throws FileError naming path.
void SetNewFileAttributes(int fd, const std::string &path, int attributes);

// Flushes a folder's entries to disk; failures are ignored (nothing to undo).
void FlushFolder(int fd);

} // namespace qv
