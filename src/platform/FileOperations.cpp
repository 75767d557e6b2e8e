#include "platform/FileOperations.h"

#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/FileIdentity.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace qv {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(Fd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

Fd openSource(const std::string &source, struct stat &st)
{
    // Non-blocking so that a pipe in place of a file cannot hang the caller.
    Fd fd(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        ThrowFileError(errno, "Cannot open file", source);
    if (fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, "Cannot open file", source);
    if (!S_ISREG(st.st_mode))
        ThrowFileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "Cannot open file", source);
    return fd;
}

int writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Reads until size bytes or the end, from offset or (-1) where the file
// stands; the count read.
size_t readFull(int fd, char *data, size_t size, const std::string &path, off_t offset = -1)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = offset < 0 ? read(fd, data + done, size - done)
                                     : pread(fd, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError(errno, "Cannot read file", path);
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// The rest of a file expected to hold size bytes; it may have grown, or say 0
// (/proc).
std::string readToEnd(int fd, off_t size, const std::string &path)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() + 65536);
        done += readFull(fd, bytes.data() + done, bytes.size() - done, path);
        if (done < bytes.size())
            break;
    }
    bytes.resize(done);
    return bytes;
}

// Copies every byte with the kernel's fastest path the file systems allow:
// copy_file_range (reflinks where supported), then sendfile, then plain reads.
int copyData(int in, int out, off_t size)
{
    if (const int injected = InjectedFileFault(FileFault::CopyData))
        return injected;
    off_t done = 0;
    bool rangeWorks = true, sendfileWorks = true;
    while (done < size) {
        const size_t chunk = static_cast<size_t>(std::min<off_t>(size - done, off_t(1) << 30));
        ssize_t n = -1;
        if (rangeWorks) {
            n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                rangeWorks = false;
                continue;
            }
        } else if (sendfileWorks) {
            n = sendfile(out, in, nullptr, chunk);
            if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
                sendfileWorks = false;
                continue;
            }
        } else {
            char buffer[1 << 16];
            n = read(in, buffer, std::min(chunk, sizeof buffer));
            if (n > 0)
                if (const int error = writeAll(out, buffer, static_cast<size_t>(n)))
                    return error;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break; // the source shrank while being copied
        done += n;
    }
    // A file that says it is empty may still have content (a pseudo file):
    // it is read to its end. Any other change of size is the caller's to
    // find, against the size it read before.
    if (size != 0)
        return 0;
    for (;;) {
        char buffer[1 << 16];
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            return 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (const int error = writeAll(out, buffer, static_cast<size_t>(n)))
            return error;
    }
}

// What a copy finds at its target before it starts: nothing (the common case,
// which then needs no second look), or the target's lstat.
std::optional<struct stat> existingTarget(const std::string &target)
{
    struct stat st;
    if (lstat(target.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

// The mode bits of a copy. Set-user-id and set-group-id bits grant the rights
// of the file's owner and group: a copy that belongs to someone else (root
// copying a user's program) drops them, as cp does, instead of handing out
// its own owner's rights.
mode_t copyMode(const struct stat &source, int copy)
{
    mode_t mode = source.st_mode & 07777;
    if (!(mode & (S_ISUID | S_ISGID)))
        return mode; // the common case needs no look at the copy's owner
    struct stat st;
    if (fstat(copy, &st) != 0 || st.st_uid != source.st_uid)
        return mode & ~(S_ISUID | S_ISGID);
    if (st.st_gid != source.st_gid)
        mode &= ~S_ISGID;
    return mode;
}

// A copy is only whole when its source did not change while it was read: a
// file truncated or rewritten meanwhile would give a torn copy.
void checkUnchanged(int in, const struct stat &before, const std::string &source)
{
    struct stat now;
    if (fstat(in, &now) != 0)
        ThrowFileError(errno, "Cannot copy", source);
    if (now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        ThrowFileError(SourceChangedError, "Cannot copy", source);
}

// The process's umask, read without changing it (umask() only reads it by
// setting it, which would race with threads creating files); nothing where
// the kernel does not say.
std::optional<mode_t> processUmask()
{
    static const std::optional<mode_t> mask = []() -> std::optional<mode_t> {
        FILE *status = std::fopen("/proc/self/status", "re");
        if (!status)
            return std::nullopt;
        std::optional<mode_t> found;
        char line[256];
        unsigned value = 0;
        while (!found && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1)
                found = mode_t(value);
        std::fclose(status);
        return found;
    }();
    return mask;
}

// Whether new files in folder get their permissions from a default ACL
// instead of the umask. Copies come folder by folder: the last answer is kept.
bool hasDefaultAcl(std::string_view folder)
{
    thread_local std::string lastFolder;
    thread_local bool lastAnswer = false;
    if (folder != lastFolder || lastFolder.empty()) {
        lastFolder = folder;
        lastAnswer = getxattr(lastFolder.c_str(), "system.posix_acl_default", nullptr, 0) > 0;
    }
    return lastAnswer;
}

std::string_view folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(".") : std::string_view(path).substr(0, slash + 1);
}

// The mode a copy is created with: its final mode where creating gives it
// exactly that (no fchmod needed), else owner read and write, for the copy's
// mode to be set once its attributes are written.
mode_t creationMode(mode_t wanted, const std::string &target, bool writesAttributes)
{
    const std::optional<mode_t> umask = processUmask();
    const bool exact = !(wanted & (S_ISUID | S_ISGID | S_ISVTX)) && umask && !(wanted & *umask) &&
                       !hasDefaultAcl(folderOf(target));
    // An owner who is not root can write attributes only to a writable file.
    if (!exact || (writesAttributes && !(wanted & S_IWUSR)))
        return S_IRUSR | S_IWUSR;
    return wanted;
}

// The copy half of CopyFile and of a move across file systems: in is the
// open source, st what it was when opened. The copy comes back complete and
// checked against its source, still to be put in place.
std::unique_ptr<FileReplacement> copyOf(const Fd &in, const struct stat &st, const std::string &source,
                                        const std::string &target, ReplaceRule rule, bool sync,
                                        const std::optional<struct stat> &existing)
{
    if (existing)
        CheckReplaceRule(target, *existing, rule);
    const std::string attributes = ReadStoredAttributeValue(in.get(), st.st_dev);
    const mode_t mode = st.st_mode & 07777;
    const mode_t created = creationMode(mode, target, !attributes.empty());
    auto copy = std::make_unique<FileReplacement>(target, created);
    FileReplacement &out = *copy;
    if (const int error = copyData(in.get(), out.Fd(), st.st_size))
        ThrowFileError(error, "Cannot copy to", target);
    RunCopyInterruption(source);
    // The attributes go first: an owner who is not root cannot write them
    // once the copy is read-only.
    WriteStoredAttributeValue(out.Fd(), attributes);
    if (created != mode)
        fchmod(out.Fd(), copyMode(st, out.Fd()));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out.Fd(), times) != 0)
        ThrowFileError(errno, "Cannot copy to", target);
    if (sync)
        out.Sync();
    // As late as possible: the temporary copy goes unless the source held still.
    checkUnchanged(in.get(), st, source);
    return copy;
}

void place(FileReplacement &copy, ReplaceRule rule, const std::optional<struct stat> &existing)
{
    if (existing)
        copy.Commit(rule);
    else
        copy.CommitNew(rule);
}

// What CopyFile finds at its target: nothing, or a target the rule may
// replace; a folder there is refused.
std::optional<struct stat> copyTarget(const std::string &target, ReplaceRule rule)
{
    const std::optional<struct stat> existing = existingTarget(target);
    struct stat st;
    if (existing && rule != ReplaceRule::Never &&
        (S_ISDIR(existing->st_mode) ||
         (S_ISLNK(existing->st_mode) && stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))))
        ThrowFileError(EISDIR, "Cannot copy to", target);
    return existing;
}

// Whether a copy or move would go onto its own source: target is the
// source's directory entry reached by another path (a bind mount, a second
// mount of one share, a symbolic link to the folder). Writing the target
// would replace the source, and a move would then remove what it wrote.
bool ontoItself(const std::string &source, const struct stat &sourceStat, const std::string &target,
                const struct stat &existing)
{
    return existing.st_dev == sourceStat.st_dev && existing.st_ino == sourceStat.st_ino &&
           SameDirectoryEntry(source, target);
}

// Removes a moved file's source once its copy is in place. The name must
// still lead to the file that was copied: when it leads to the copy itself,
// source and target were one entry that no look before could tell (two
// mounts of one share with device numbers of their own), and the file is
// whole where it is.
void removeMovedSource(const std::string &source, const struct stat &copied, const struct stat &copy)
{
    struct stat now;
    if (lstat(source.c_str(), &now) != 0)
        ThrowFileError(errno, "Cannot remove the moved file", source);
    if (now.st_dev != copied.st_dev || now.st_ino != copied.st_ino) {
        if (now.st_dev == copy.st_dev && now.st_ino == copy.st_ino)
            return;
        // Another file took the name meanwhile: it stays.
        ThrowFileError(SourceChangedError, "Cannot remove the moved file", source);
    }
    if (unlink(source.c_str()) != 0)
        ThrowFileError(errno, "Cannot remove the moved file", source);
}

int renameFault(const std::string &source, const std::string &target, unsigned flags)
{
    if (const int injected = InjectedFileFault(FileFault::Rename))
        return injected;
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), flags) == 0)
        return 0;
    if (errno == EINVAL && flags == RENAME_NOREPLACE) {
        // A file system without the flag: the closest check we can make.
        if (CheckReplaceRule(target, ReplaceRule::Never) || rename(source.c_str(), target.c_str()) == 0)
            return 0;
    }
    return errno;
}

} // namespace

bool FileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CopyFile(const std::string &source, const std::string &target, ReplaceRule rule)
{
    const std::optional<struct stat> existing = copyTarget(target, rule);
    struct stat sourceStat;
    const Fd in = openSource(source, sourceStat);
    if (existing && ontoItself(source, sourceStat, target, *existing))
        return;
    place(*copyOf(in, sourceStat, source, target, rule, false, existing), rule, existing);
}

std::unique_ptr<FileReplacement> CopyFileUnlessReplacing(const std::string &source, const std::string &target,
                                                         ReplaceRule rule, TargetGuess guess)
{
    // A guess of a missing target skips the look at it: the copy's taking
    // the name, which fails when it is taken, tells.
    std::optional<struct stat> existing;
    if (guess == TargetGuess::Existing)
        existing = copyTarget(target, rule);
    struct stat sourceStat;
    const Fd in = openSource(source, sourceStat);
    if (existing && ontoItself(source, sourceStat, target, *existing))
        return nullptr;
    std::unique_ptr<FileReplacement> copy = copyOf(in, sourceStat, source, target, rule, false, existing);
    if (!existing) {
        if (copy->PlaceIfNew())
            return nullptr;
        // Found by the name being taken: the same rules as for a target seen first.
        existing = copyTarget(target, rule);
        if (!existing) { // gone again meanwhile
            copy->CommitNew(rule);
            return nullptr;
        }
        if (ontoItself(source, sourceStat, target, *existing))
            return nullptr;
        CheckReplaceRule(target, *existing, rule);
    }
    copy->StartWriting();
    return copy;
}

void MoveFile(const std::string &source, const std::string &target, ReplaceRule rule)
{
    if (rule == ReplaceRule::UnlessReadOnly)
        CheckReplaceRule(target, rule);
    // The rename says by itself whether the source exists: the source is
    // looked at only when it has to be copied.
    const int error = renameFault(source, target, rule == ReplaceRule::Never ? RENAME_NOREPLACE : 0);
    if (error == 0)
        return;
    struct stat st;
    if ((error != EXDEV && error != EEXIST) || lstat(source.c_str(), &st) != 0)
        ThrowFileError(error, "Cannot move", source);
    // Onto itself through another path: the file already is where it should go.
    const std::optional<struct stat> existing = existingTarget(target);
    if (existing && ontoItself(source, st, target, *existing))
        return;
    if (error != EXDEV || !S_ISREG(st.st_mode))
        ThrowFileError(error, "Cannot move", source);
    const Fd in = openSource(source, st);
    const std::unique_ptr<FileReplacement> copy = copyOf(in, st, source, target, rule, true, existing);
    struct stat placed;
    if (fstat(copy->Fd(), &placed) != 0)
        ThrowFileError(errno, "Cannot copy to", target);
    place(*copy, rule, existing);
    // A source changed after the copy was checked keeps its new content.
    checkUnchanged(in.get(), st, source);
    removeMovedSource(source, st, placed);
}

void DeleteFile(const std::string &path, bool evenReadOnly)
{
    DeleteFileAt(AT_FDCWD, path, path, evenReadOnly);
}

void DeleteFileAt(int folderFd, const std::string &name, const std::string &path, bool evenReadOnly)
{
    struct stat st;
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(errno, "Cannot delete", path);
    if (S_ISDIR(st.st_mode))
        ThrowFileError(EISDIR, "Cannot delete", path);
    if (!evenReadOnly && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ThrowFileError(EACCES, "Cannot delete", path);
    if (const int injected = InjectedFileFault(FileFault::Delete))
        ThrowFileError(injected, "Cannot delete", path);
    if (unlinkat(folderFd, name.c_str(), 0) != 0)
        ThrowFileError(errno, "Cannot delete", path);
}

void CreateDirectories(const std::string &dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        ThrowFileError(ec.value(), "Cannot create the folder", dir);
    if (!DirectoryExists(dir))
        ThrowFileError(ENOTDIR, "Cannot create the folder", dir);
}

void RemoveDirectory(const std::string &dir)
{
    if (rmdir(dir.c_str()) != 0)
        ThrowFileError(errno, "Cannot remove the folder", dir);
}

std::string ReadFileBytes(const std::string &path)
{
    struct stat st;
    const Fd fd = openSource(path, st);
    return readToEnd(fd.get(), st.st_size, path);
}

namespace {

// The file a write to path replaces: a symbolic link is written through to
// its target.
std::string writeTarget(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
        if (resolved)
            return resolved.get();
    }
    return path;
}

// The replaced file's owner, permission bits and attributes go to its new content.
void keepIdentity(int oldFd, const struct stat &old, const FileReplacement &out)
{
    if (geteuid() == 0)
        (void)fchown(out.Fd(), old.st_uid, old.st_gid);
    fchmod(out.Fd(), old.st_mode & 07777);
    CopyStoredAttributes(oldFd, out.Fd());
}

} // namespace

void WriteFileBytes(const std::string &path, std::string_view bytes)
{
    const std::string target = writeTarget(path);
    const bool exists = CheckReplaceRule(target, ReplaceRule::UnlessReadOnly);
    struct stat st;
    if (exists && stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        ThrowFileError(EISDIR, "Cannot create file", target);
    FileReplacement out(target);
    out.Write(bytes);
    if (exists) {
        const Fd old(open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (old.get() >= 0 && fstat(old.get(), &st) == 0)
            keepIdentity(old.get(), st, out);
    }
    out.Commit(ReplaceRule::UnlessReadOnly);
}

InPlaceRewrite::InPlaceRewrite(std::string path) : path_(std::move(path))
{
    // Non-blocking so that a pipe in place of a file cannot hang the caller.
    Fd fd(open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0) {
        const int error = errno;
        const bool link = error == ELOOP && lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        ThrowFileError(link ? SymbolicLinkError : error, "Cannot open file", path_);
    }
    if (fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, "Cannot open file", path_);
    if (!S_ISREG(st.st_mode))
        ThrowFileError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, "Cannot open file", path_);
    CheckReplaceRule(path_, st, ReplaceRule::UnlessReadOnly);
    size_ = st.st_size;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    modified_ = st.st_mtim;
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    fd_ = fd.release();
}

InPlaceRewrite::~InPlaceRewrite()
{
    close(fd_);
}

size_t InPlaceRewrite::ReadAt(char *data, size_t size, std::int64_t offset) const
{
    return readFull(fd_, data, size, path_, offset);
}

std::string InPlaceRewrite::ReadAll()
{
    return readToEnd(fd_, size_, path_);
}

std::unique_ptr<FileReplacement> InPlaceRewrite::NewContent(const std::string &target) const
{
    // Created with the file's mode where that gives it exactly: no fchmod.
    const mode_t created = creationMode(mode_, target, false);
    auto content = std::make_unique<FileReplacement>(target, created);
    const bool otherOwner = geteuid() == 0 && (owner_ != geteuid() || group_ != getegid());
    if (otherOwner)
        (void)fchown(content->Fd(), owner_, group_);
    if (created != mode_ || otherOwner)
        fchmod(content->Fd(), mode_); // also the set-id bits a change of owner cleared
    CopyStoredAttributes(fd_, content->Fd());
    // Another program appending to the file, or putting another in its
    // place, meanwhile would lose its change when the new content takes the
    // name. Looked at just before the rename: a change in the moment between
    // this look and the rename (or, under a new name, the removal of the old
    // one) is still lost, as no rename can be made conditional on the file it
    // replaces.
    content->CheckBeforePlacing([path = path_, device = device_, inode = inode_, size = size_,
                                 modified = modified_] {
        RunCopyInterruption(path);
        struct stat now;
        if (lstat(path.c_str(), &now) != 0 || now.st_dev != device || now.st_ino != inode || now.st_size != size ||
            now.st_mtim.tv_sec != modified.tv_sec || now.st_mtim.tv_nsec != modified.tv_nsec)
            ThrowFileError(RewrittenChangedError, "Cannot rewrite", path);
    });
    return content;
}

ReplaceRule RewriteRule(const std::string &target, const std::string &path)
{
    return target == path ? ReplaceRule::UnlessReadOnly : ReplaceRule::Always;
}

void PlaceRewrite(FileReplacement &content, const std::string &path)
{
    // Durable before it takes any name: the old name may go right after.
    content.Sync();
    content.Commit(RewriteRule(content.Target(), path));
    RemoveRewrittenName(content.Target(), path);
}

void RemoveRewrittenName(const std::string &target, const std::string &path)
{
    if (target != path && unlink(path.c_str()) != 0)
        ThrowFileError(errno, "Cannot remove the old name", path);
}

} // namespace qv
