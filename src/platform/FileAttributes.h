#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace qv {

// The attribute bits the program works with.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// Archive, system and hidden are kept in this extended attribute as the
// decimal value of those bits; read-only is the owner write bit.
inline constexpr const char *AttributesXattrName = "user.quorvix.attributes";

// The stored archive/system/hidden bits of path, or -1 when none were ever
// written (or the file system keeps no user extended attributes).
int StoredAttributes(const char *path);

// The attribute bits of a file from its mode, name and stored bits (-1 for
// none): read-only when the owner write bit is clear (never for folders),
// hidden also for a name starting with ".", archive when nothing was stored.
int AttributesFrom(mode_t mode, std::string_view name, int stored);

// The attribute bits of path (symbolic links followed); throws FileError.
int GetFileAttributes(const std::string &path);

// Sets read-only, hidden, system and archive of path to exactly the bits in
// attributes (other bits are ignored). Read-only clears every write bit and
// is never applied to a folder; clearing it adds the owner write bit. Throws
// FileError, and then leaves the file as it was; where the file system keeps
// no user extended attributes, changing archive, system or hidden fails with
// the system's error. A symbolic link is never followed: it fails with
// SymbolicLinkError and the file it points to stays as it was.
void SetFileAttributes(const std::string &path, int attributes);

// The stored bits of one file copied to another open file; a target file
// system without extended attributes is accepted silently.
void CopyStoredAttributes(int sourceFd, int targetFd);
// The same in two steps, for a copy that needs to know before it creates its
// target: the stored value of the open file fd on device (empty for none), and
// that value written to another open file. A device found to keep no user
// extended attributes is not asked again.
std::string ReadStoredAttributeValue(int fd, dev_t device);
void WriteStoredAttributeValue(int fd, const std::string &value);

} // namespace qv
