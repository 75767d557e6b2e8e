#include "platform/FileReplacement.h"

#include "platform/FileError.h"
#include "platform/FileFaults.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

std::string randomTempName(const std::string &name)
{
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(engine() & 0xFFFFFFFFFFFFull));
    return "." + name.substr(0, 200) + ".qvtmp-" + suffix;
}

} // namespace

bool CheckReplaceRule(const std::string &target, ReplaceRule rule)
{
    struct stat st;
    if (lstat(target.c_str(), &st) != 0)
        return false;
    if (rule == ReplaceRule::Never)
        ThrowFileError(EEXIST, "Cannot replace", target);
    // Root ignores permission bits, so the read-only rule is checked here.
    if (rule == ReplaceRule::UnlessReadOnly && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ThrowFileError(EACCES, "Cannot replace", target);
    return true;
}

FileReplacement::FileReplacement(std::string target) : target_(std::move(target))
{
    const auto slash = target_.find_last_of('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..")
        ThrowFileError(EISDIR, "Cannot write", target_);
    dirFd_ = open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        ThrowFileError(errno, "Cannot write", target_);
    // An unnamed file leaves nothing behind if the program dies mid-write.
    fd_ = openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
        tempName_ = randomTempName(name_);
        fd_ = openat(dirFd_, tempName_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const int error = errno;
        close(dirFd_);
        ThrowFileError(error, "Cannot write", target_);
    }
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
        if (!tempName_.empty())
            unlinkat(dirFd_, tempName_.c_str(), 0);
    }
    if (dirFd_ >= 0) {
        close(dirFd_);
        dirFd_ = -1;
    }
}

void FileReplacement::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError(errno, "Cannot write", target_);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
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

// Gives the unnamed file the name; EEXIST when the name is taken.
void FileReplacement::linkAs(const std::string &name)
{
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
    if (linkat(AT_FDCWD, procPath.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;
    if (errno == ENOENT && linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0)
        return; // no /proc mounted
    ThrowFileError(errno, "Cannot write", target_);
}

void FileReplacement::Commit(ReplaceRule rule)
{
    const bool exists = CheckReplaceRule(target_, rule);
    if (exists && !synced_)
        Sync();
    if (rule == ReplaceRule::Never) {
        if (tempName_.empty()) {
            linkAs(name_); // atomic: fails with EEXIST when the target appeared meanwhile
        } else if (renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) != 0) {
            // File systems without the flag get the closest check we can make.
            if (errno != EINVAL || CheckReplaceRule(target_, rule) ||
                renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0)
                ThrowFileError(errno, "Cannot write", target_);
        }
        tempName_.clear();
        finish();
        return;
    }
    if (tempName_.empty()) {
        for (int attempt = 0; tempName_.empty(); ++attempt) {
            const std::string candidate = randomTempName(name_);
            try {
                linkAs(candidate);
                tempName_ = candidate;
            } catch (const FileError &e) {
                if (e.Code() != EEXIST || attempt >= 100)
                    throw;
            }
        }
    }
    if (renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0)
        ThrowFileError(errno, "Cannot write", target_);
    tempName_.clear();
    finish();
}

// After a flushed write the new name is made durable too, so that a caller
// removing the original (a move across file systems) cannot lose both.
void FileReplacement::finish()
{
    discard();
    if (!synced_)
        return;
    const int dir = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace qv
