#include "platform/FileReplacement.h"

#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/TempFileNames.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qv {

bool CheckReplaceRule(const std::string &target, ReplaceRule rule)
{
    struct stat st;
    if (lstat(target.c_str(), &st) != 0)
        return false;
    CheckReplaceRule(target, st, rule);
    return true;
}

void CheckReplaceRule(const std::string &target, const struct stat &existing, ReplaceRule rule)
{
    if (rule == ReplaceRule::Never)
        ThrowFileError(EEXIST, "Cannot replace", target);
    // Root ignores permission bits, so the read-only rule is checked here.
    if (rule == ReplaceRule::UnlessReadOnly && S_ISREG(existing.st_mode) && !(existing.st_mode & S_IWUSR))
        ThrowFileError(EACCES, "Cannot replace", target);
}

FileReplacement::FileReplacement(std::string target, mode_t mode) : target_(std::move(target))
{
    const auto slash = target_.find_last_of('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    prefix_ = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    name_ = target_.substr(prefix_.size());
    if (name_.empty() || name_ == "." || name_ == "..")
        ThrowFileError(EISDIR, "Cannot write", target_);
    fd_ = OpenNewContent(AT_FDCWD, folder_, prefix_, name_, tempPath_, mode);
    if (fd_ < 0)
        ThrowFileError(errno, "Cannot write", target_);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    if (fd_ < 0)
        return;
    close(fd_);
    fd_ = -1;
    if (!tempPath_.empty())
        unlink(tempPath_.c_str());
}

void FileReplacement::Write(std::string_view bytes)
{
    if (const int injected = InjectedFileFault(FileFault::Write))
        ThrowFileError(injected, "Cannot write", target_);
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError(errno, "Cannot write", target_);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void FileReplacement::StartWriting()
{
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void FileReplacement::WaitWritten()
{
    if (const int injected = InjectedFileFault(FileFault::Sync))
        ThrowFileError(injected, "Cannot write", target_);
    if (sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
        ThrowFileError(errno, "Cannot write", target_);
}

void FileReplacement::Sync()
{
    int error = InjectedFileFault(FileFault::Sync);
    if (!error && fsync(fd_) != 0)
        error = errno;
    if (error)
        ThrowFileError(error, "Cannot write", target_);
    synced_ = true;
}

int LinkOpenFile(int fd, int folderFd, const char *name)
{
    // Naming the open file itself spares the lookup through /proc. Kernels
    // before 6.10 allow it only to privileged callers and answer ENOENT.
    static std::atomic<bool> emptyPathWorks{true};
    if (emptyPathWorks.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
    }
    char procPath[32];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, procPath, folderFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno; // also ENOENT when the folder is gone
    emptyPathWorks.store(false, std::memory_order_relaxed);
    return 0;
}

int OpenNewContent(int folderFd, const std::string &folder, const std::string &prefix, const std::string &name,
                   std::string &tempName, mode_t mode)
{
    RemoveLeftoverTempFiles(folderFd, folder);
    int fd = openat(folderFd, folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        tempName = prefix + NewTempName(name);
        fd = openat(folderFd, tempName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        tempName.clear();
        errno = error;
    }
    return fd;
}

std::string LinkUnderTempName(int fd, int folderFd, const std::string &prefix, const std::string &name,
                              const std::string &path)
{
    for (int attempt = 0;; ++attempt) {
        const std::string candidate = prefix + NewTempName(name);
        const int error = LinkOpenFile(fd, folderFd, candidate.c_str());
        if (error == 0)
            return candidate;
        if (error != EEXIST || attempt >= 100)
            ThrowFileError(error, "Cannot write", path);
    }
}

int RenameNoReplace(int folderFd, const std::string &from, const std::string &to)
{
    if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // File systems without the flag get the closest check we can make.
    struct stat st;
    if (fstatat(folderFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0 ? 0 : errno;
}

// Gives the unnamed file the name path; the errno, EEXIST when the name is
// taken.
int FileReplacement::linkAs(const std::string &path)
{
    return LinkOpenFile(fd_, AT_FDCWD, path.c_str());
}

// Names the file as the target unless that name is taken, in one step; the
// errno, EEXIST when the target exists.
int FileReplacement::placeNew()
{
    if (checkBeforePlacing_)
        checkBeforePlacing_();
    if (tempPath_.empty())
        return linkAs(target_);
    const int error = RenameNoReplace(AT_FDCWD, tempPath_, target_);
    if (error == 0)
        tempPath_.clear();
    return error;
}

void FileReplacement::Commit(ReplaceRule rule, Durability durability)
{
    if (CheckReplaceRule(target_, rule))
        replace(durability);
    else
        CommitNew(rule);
}

bool FileReplacement::PlaceIfNew()
{
    const int error = placeNew();
    if (error == 0) {
        // A write that failed where it shows only at the close leaves a cut
        // file under a name that was free: the name is freed again. (A file
        // that replaced another was flushed before; nothing is left to fail.)
        if (const int closeError = CloseNewFile(std::exchange(fd_, -1))) {
            unlink(target_.c_str());
            ThrowFileError(closeError, "Cannot write", target_);
        }
        finish(Durability::Own);
        return true;
    }
    if (error != EEXIST)
        ThrowFileError(error, "Cannot write", target_);
    return false;
}

void FileReplacement::CommitNew(ReplaceRule rule)
{
    if (PlaceIfNew())
        return;
    if (rule == ReplaceRule::Never)
        ThrowFileError(EEXIST, "Cannot write", target_);
    // The target turned up after the caller looked for it.
    CheckReplaceRule(target_, rule);
    replace(Durability::Own);
}

// Puts the file in place of an existing target: flushed first, then renamed
// over it, so that a crash leaves the old content or the new, never neither.
void FileReplacement::replace(Durability durability)
{
    if (durability == Durability::Own && !synced_)
        Sync();
    if (tempPath_.empty())
        tempPath_ = LinkUnderTempName(fd_, AT_FDCWD, prefix_, name_, target_);
    if (checkBeforePlacing_)
        checkBeforePlacing_();
    if (rename(tempPath_.c_str(), target_.c_str()) != 0)
        ThrowFileError(errno, "Cannot write", target_);
    tempPath_.clear();
    finish(durability);
}

// After a flushed write the new name is made durable too, so that a caller
// removing the original (a move across file systems) cannot lose both.
void FileReplacement::finish(Durability durability)
{
    discard();
    if (synced_ && durability == Durability::Own)
        FlushFolder(folder_);
}

void FlushFolder(const std::string &folder)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

void FlushFile(const std::string &path)
{
    int error = InjectedFileFault(FileFault::Sync);
    if (!error) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0)
            error = errno;
        if (fd >= 0)
            close(fd);
    }
    if (error)
        ThrowFileError(error, "Cannot write", path);
}

void FlushFileAndName(const std::string &folder, const std::string &name)
{
    FlushFile(folder + name);
    FlushFolder(folder);
}

} // namespace qv
