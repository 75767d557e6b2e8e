#include "platform/FileAttributes.h"

#include "platform/FileError.h"
#include "platform/FileFaults.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/xattr.h>

namespace qv {

namespace {

constexpr int storedBits = faArchive | faSysFile | faHidden;

int parseStored(const char *value, ssize_t length)
{
    int bits = 0;
    if (length <= 0 || std::from_chars(value, value + length, bits).ec != std::errc())
        return -1;
    return bits & storedBits;
}

std::string_view baseName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void writeStored(const std::string &path, int bits)
{
    const std::string value = std::to_string(bits);
    int error = InjectedFileFault(FileFault::WriteAttributes);
    if (!error && lsetxattr(path.c_str(), AttributesXattrName, value.data(), value.size(), 0) != 0)
        error = errno;
    if (error)
        ThrowFileError(error, "Cannot set the attributes of", path);
}

void changeMode(const std::string &path, mode_t mode)
{
    // A link swapped in since the look at the file is refused (EOPNOTSUPP), never followed.
    if (fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(errno, "Cannot set the attributes of", path);
}

int storedAttributesOfEntry(const std::string &path)
{
    char value[16];
    return parseStored(value, lgetxattr(path.c_str(), AttributesXattrName, value, sizeof value));
}

} // namespace

int StoredAttributes(const char *path)
{
    char value[16];
    return parseStored(value, getxattr(path, AttributesXattrName, value, sizeof value));
}

int AttributesFrom(mode_t mode, std::string_view name, int stored)
{
    int attributes = stored < 0 ? faArchive : stored;
    if (S_ISDIR(mode))
        attributes |= faDirectory;
    else if (!(mode & S_IWUSR))
        attributes |= faReadOnly;
    if (name.starts_with('.') && name != "." && name != "..")
        attributes |= faHidden;
    return attributes;
}

int GetFileAttributes(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        ThrowFileError(errno, "Cannot read the attributes of", path);
    return AttributesFrom(st.st_mode, baseName(path), StoredAttributes(path.c_str()));
}

void SetFileAttributes(const std::string &path, int attributes)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        ThrowFileError(errno, "Cannot set the attributes of", path);
    if (S_ISLNK(st.st_mode))
        ThrowFileError(SymbolicLinkError, "Cannot set the attributes of", path);
    const mode_t oldMode = st.st_mode & 07777;
    const bool folder = S_ISDIR(st.st_mode);
    const mode_t newMode = folder                          ? oldMode
                           : (attributes & faReadOnly) ? (oldMode & ~mode_t(0222))
                           : (oldMode & S_IWUSR)       ? oldMode
                                                       : (oldMode | S_IWUSR);
    const int stored = storedAttributesOfEntry(path);
    const int wanted = attributes & storedBits;
    // A file that never had bits written reads as archive only: leave it
    // alone then, so such files work on file systems without xattrs.
    const bool writeBits = stored < 0 ? wanted != faArchive : wanted != stored;

    // An owner who is not root may only write xattrs while the file is
    // writable, so the bits go in while the owner write bit is set.
    const mode_t writableMode = oldMode | S_IWUSR;
    if (writeBits && !folder && writableMode != oldMode)
        changeMode(path, writableMode);
    try {
        if (writeBits)
            writeStored(path, wanted);
    } catch (const FileError &) {
        if (!folder && writableMode != oldMode)
            fchmodat(AT_FDCWD, path.c_str(), oldMode, AT_SYMLINK_NOFOLLOW);
        throw;
    }
    if (newMode != oldMode || (writeBits && !folder && writableMode != oldMode))
        changeMode(path, newMode);
}

void CopyStoredAttributes(int sourceFd, int targetFd)
{
    char value[16];
    const ssize_t length = fgetxattr(sourceFd, AttributesXattrName, value, sizeof value);
    if (length > 0)
        fsetxattr(targetFd, AttributesXattrName, value, static_cast<size_t>(length), 0);
}

std::string ReadStoredAttributeValue(int fd, dev_t device)
{
    // Most copies come from one file system: the last one without user
    // extended attributes is enough to spare a failing read per file.
    static std::atomic<dev_t> withoutXattrs{dev_t(-1)};
    if (withoutXattrs.load(std::memory_order_relaxed) == device)
        return {};
    char value[16];
    const ssize_t length = fgetxattr(fd, AttributesXattrName, value, sizeof value);
    if (length < 0 && errno == ENOTSUP)
        withoutXattrs.store(device, std::memory_order_relaxed);
    return length > 0 ? std::string(value, static_cast<size_t>(length)) : std::string();
}

void WriteStoredAttributeValue(int fd, const std::string &value)
{
    if (!value.empty())
        fsetxattr(fd, AttributesXattrName, value.data(), value.size(), 0);
}

} // namespace qv
