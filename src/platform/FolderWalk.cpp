/*
 * Opens folders by descriptor and builds new files inside them that get their final name only once
 * written. OpenFolder creates and opens a path; OpenFolderBelow walks single names from a
 * duplicated base descriptor, creating missing folders and refusing links. NewFileInFolder borrows
 * its folder's descriptor, so the FolderHandle must outlive it. Its calls go Write, optionally
 * StartFlush and Flush, then CommitNew or CommitReplacing; destroying it without a commit discards
 * the content. The attribute and time setters act on an already open descriptor.
 */
#include "platform/FolderWalk.h"

#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/FileOperations.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace qv {

namespace {

// Only these bits go into the extended attribute; read-only is kept in the mode bits instead.
constexpr int StoredBits = faArchive | faSysFile | faHidden;

std::string joined(const std::string &folder, const std::string &name)
{
    // Avoids a doubled "/": ("a/", "b") and ("a", "b") both give "a/b", and an empty folder gives
    // the bare name.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        close(fd_);
}

FolderHandle::FolderHandle(FolderHandle &&other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    // The moved-from handle gives up the descriptor, so only one destructor closes it.
    other.fd_ = -1;
}

FolderHandle &FolderHandle::operator=(FolderHandle &&other) noexcept
{
    if (this != &other) {
        // The self-check keeps a self-move from closing the descriptor it keeps.
        if (fd_ >= 0)
            close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

FolderHandle OpenFolder(const std::string &path)
{
    CreateDirectories(path);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(errno, "Cannot open folder", path);
    return FolderHandle(fd, path);
}

FolderHandle OpenFolderBelow(const FolderHandle &base, const std::vector<std::string> &components)
{
    // Works on a duplicate, so reassigning current in the loop never closes base's own descriptor.
    FolderHandle current(fcntl(base.Fd(), F_DUPFD_CLOEXEC, 0), base.Path());
    if (current.Fd() < 0)
        ThrowFileError(errno, "Cannot open folder", base.Path());
    for (const std::string &name : components) {
        const std::string path = joined(current.Path(), name);
        // O_NOFOLLOW makes each step fail on a link instead of passing through it.
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = openat(current.Fd(), name.c_str(), flags);
        if (fd < 0 && errno == ENOENT) {
            // EEXIST is accepted: a folder made by someone else between the two calls is then
            // opened by the second openat.
            if (mkdirat(current.Fd(), name.c_str(), 0777) != 0 && errno != EEXIST)
                ThrowFileError(errno, "Cannot create folder", path);
            fd = openat(current.Fd(), name.c_str(), flags);
        }
        if (fd < 0) {
            struct stat st;
            // A link at this name is reported as ELOOP with its own message, whatever errno openat
            // left.
            const bool link = fstatat(current.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            ThrowFileError(link ? ELOOP : errno, link ? "Will not write through the symbolic link" : "Cannot open folder",
                           path);
        }
        // The move assignment closes the previous step's descriptor.
        current = FolderHandle(fd, path);
    }
    return current;
}

NewFileInFolder::NewFileInFolder(const FolderHandle &folder, std::string name)
    : folderFd_(folder.Fd()), name_(std::move(name)), path_(joined(folder.Path(), name_))
{
    fd_ = OpenNewContent(folderFd_, ".", "", name_, tempName_);
    if (fd_ < 0)
        ThrowFileError(errno, "Cannot write", path_);
}

NewFileInFolder::~NewFileInFolder()
{
    discard();
}

void NewFileInFolder::discard()
{
    // After a commit fd_ is -1, so the committed file is left alone.
    if (fd_ < 0)
        return;
    close(fd_);
    fd_ = -1;
    // An unnamed file vanishes with its close; only a temporary name needs removing.
    if (!tempName_.empty())
        unlinkat(folderFd_, tempName_.c_str(), 0);
}

void NewFileInFolder::Write(std::string_view bytes)
{
    if (const int injected = InjectedFileFault(FileFault::Write))
        ThrowFileError(injected, "Cannot write", path_);
    // write may take fewer bytes than asked; the loop resumes with the rest and retries after
    // EINTR.
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError(errno, "Cannot write", path_);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

bool NewFileInFolder::TargetExists() const
{
    struct stat st;
    return fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void NewFileInFolder::StartFlush()
{
    // The result is ignored: only Flush reports failures.
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void NewFileInFolder::Flush()
{
    int error = InjectedFileFault(FileFault::Sync);
    if (!error && fdatasync(fd_) != 0)
        error = errno;
    if (error)
        ThrowFileError(error, "Cannot write", path_);
}

int NewFileInFolder::placeAs(const std::string &name)
{
    if (tempName_.empty())
        return LinkOpenFile(fd_, folderFd_, name.c_str());
    // On success tempName_ follows the file, so a later failure still lets discard remove it by
    // its current name.
    const int error = RenameNoReplace(folderFd_, tempName_, name);
    if (error == 0)
        tempName_ = name;
    return error;
}

bool NewFileInFolder::CommitNew()
{
    const int error = placeAs(name_);
    // The file stays unplaced, and the destructor discards it.
    if (error == EEXIST)
        return false;
    if (error != 0)
        ThrowFileError(error, "Cannot write", path_);
    // Keeps discard from unlinking the name just committed.
    tempName_.clear();
    // A write that shows its failure only at the close frees the name again.
    if (const int closeError = CloseNewFile(std::exchange(fd_, -1))) {
        unlinkat(folderFd_, name_.c_str(), 0);
        ThrowFileError(closeError, "Cannot write", path_);
    }
    return true;
}

void NewFileInFolder::CommitReplacing()
{
    // The file first gets a free name of its own, then is renamed over the
    // target: a rename replaces a link itself, never what it points to.
    if (tempName_.empty())
        tempName_ = LinkUnderTempName(fd_, folderFd_, "", name_, path_);
    // On failure tempName_ is still set, so the destructor removes the temporary file.
    if (renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0)
        ThrowFileError(errno, "Cannot write", path_);
    tempName_.clear();
    close(fd_);
    fd_ = -1;
}

void SetModificationTime(int fd, const std::string &path, std::time_t time)
{
    // UTIME_OMIT keeps the access time; the modification time gets whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    if (futimens(fd, times) != 0)
        ThrowFileError(errno, "Cannot set the times of", path);
}

void SetNewFileAttributes(int fd, const std::string &path, int attributes)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        ThrowFileError(errno, "Cannot set the attributes of", path);
    // A new file reads as archive only: nothing to store then, so such files
    // work on file systems without extended attributes.
    const int stored = attributes & StoredBits;
    // Example: faArchive with faReadOnly stores nothing; faHidden alone writes its number as text.
    if (stored != faArchive) {
        const std::string value = std::to_string(stored);
        int error = InjectedFileFault(FileFault::WriteAttributes);
        if (!error && fsetxattr(fd, AttributesXattrName, value.data(), value.size(), 0) != 0)
            error = errno;
        if (error)
            ThrowFileError(error, "Cannot set the attributes of", path);
    }
    // Only the write bits ever change: no mode bits come from outside.
    if ((attributes & faReadOnly) && !S_ISDIR(st.st_mode) && fchmod(fd, st.st_mode & 0777 & ~mode_t(0222)) != 0)
        ThrowFileError(errno, "Cannot set the attributes of", path);
}

void FlushFolder(int fd)
{
    fsync(fd);
}

} // namespace qv
