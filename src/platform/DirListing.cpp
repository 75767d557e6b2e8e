#include "platform/DirListing.h"

#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileTimes.h"
#include "platform/TempFileNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

EntryKind kindOf(mode_t mode)
{
    return S_ISREG(mode) ? EntryKind::File : S_ISDIR(mode) ? EntryKind::Directory : EntryKind::Other;
}

void fillDetails(DirEntry &entry, const struct stat &st, int stored)
{
    entry.Kind = kindOf(st.st_mode);
    entry.Size = entry.IsFile() ? static_cast<int64_t>(st.st_size) : 0;
    entry.Modified = st.st_mtim;
    entry.Time = DosDateFromTime(st.st_mtim.tv_sec);
    entry.Attr = AttributesFrom(st.st_mode, entry.Name, stored);
}

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

// An entry whose stat failed: gone meanwhile (false), or listed with the
// errno in Error.
bool unreadable(DirEntry &entry, int error)
{
    if (error == ENOENT)
        return false;
    entry.Kind = EntryKind::Other;
    entry.Error = error;
    return true;
}

std::atomic<bool> entryKindsIgnored{false};

// Fills entry from the directory's d_type and, when asked or for a link, a
// stat relative to the open folder. Where the file system gives no d_type,
// a look at the entry itself tells the kind and, unless it is a link, the
// details: a second stat only for a link. False when the entry vanished
// meanwhile.
bool describe(DirEntry &entry, unsigned char type, int dirFd, const std::string &dir, unsigned fields,
              std::string &pathBuffer)
{
    struct stat st;
    bool stated = false; // st describes what the entry names
    if (type == DT_UNKNOWN) {
        if (fstatat(dirFd, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return unreadable(entry, errno);
        entry.IsLink = S_ISLNK(st.st_mode);
        entry.Kind = kindOf(st.st_mode);
        stated = !entry.IsLink;
    } else {
        entry.IsLink = type == DT_LNK;
        entry.Kind = type == DT_REG ? EntryKind::File : type == DT_DIR ? EntryKind::Directory : EntryKind::Other;
    }
    if (!(fields & ListDetails) && !entry.IsLink)
        return true;
    if (!stated && fstatat(dirFd, entry.Name.c_str(), &st, 0) != 0) {
        if (errno == ENOENT && entry.IsLink) { // a dangling link: neither file nor folder
            entry.Kind = EntryKind::Other;
            return true;
        }
        return unreadable(entry, errno);
    }
    int stored = -1;
    if ((fields & ListAttributes) == ListAttributes) {
        pathBuffer.resize(dir.size() + 1);
        pathBuffer += entry.Name;
        stored = StoredAttributes(pathBuffer.c_str());
    }
    fillDetails(entry, st, stored);
    return true;
}

// The first eight bytes of a name as one number that orders as the bytes do
// (shorter names padded with zeros, which no name holds).
std::uint64_t sortKey(const std::string &name)
{
    std::uint64_t key = 0;
    std::memcpy(&key, name.data(), std::min<std::size_t>(name.size(), sizeof key));
    return __builtin_bswap64(key);
}

// Sorts entries by name in byte order. Comparing a number first spares most
// string comparisons, and sorting indexes moves each entry once.
void sortByName(std::vector<DirEntry> &entries)
{
    struct Key {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    std::vector<Key> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys[i] = {sortKey(entries[i].Name), static_cast<std::uint32_t>(i)};
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : entries[a.index].Name < entries[b.index].Name;
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const Key &key : keys)
        sorted.push_back(std::move(entries[key.index]));
    entries.swap(sorted);
}

} // namespace

std::vector<DirEntry> ListDirectory(const std::string &dir, unsigned fields)
{
    std::unique_ptr<DIR, DirCloser> handle(opendir(dir.c_str()));
    if (!handle)
        ThrowFileError(errno, "Cannot list the folder", dir);
    const int dirFd = dirfd(handle.get());
    const bool ignoreKinds = entryKindsIgnored.load(std::memory_order_relaxed);
    std::string pathBuffer = dir + "/";
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;
        const dirent *d = readdir(handle.get());
        if (!d) {
            if (errno != 0)
                ThrowFileError(errno, "Cannot list the folder", dir);
            break;
        }
        if (d->d_name[0] == '.' &&
            (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0) || IsTempName(d->d_name)))
            continue;
        DirEntry entry;
        entry.Name = d->d_name;
        if (describe(entry, ignoreKinds ? static_cast<unsigned char>(DT_UNKNOWN) : d->d_type, dirFd, dir, fields, pathBuffer))
            entries.push_back(std::move(entry));
    }
    sortByName(entries);
    return entries;
}

void SetListingIgnoresEntryKinds(bool ignore)
{
    entryKindsIgnored = ignore;
}

std::optional<DirEntry> FindEntry(const std::string &path, unsigned fields)
{
    // The entry itself first: only a link needs a second look at its target.
    struct stat st;
    const bool found = lstat(path.c_str(), &st) == 0;
    const bool isLink = found && S_ISLNK(st.st_mode);
    if (!found || (isLink && stat(path.c_str(), &st) != 0)) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        ThrowFileError(errno, "Cannot read", path);
    }
    DirEntry entry;
    const std::string_view trimmed(path.data(), path.find_last_not_of('/') + 1);
    const auto slash = trimmed.find_last_of('/');
    entry.Name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    entry.IsLink = isLink;
    const bool wantAttributes = (fields & ListAttributes) == ListAttributes;
    fillDetails(entry, st, wantAttributes ? StoredAttributes(path.c_str()) : -1);
    return entry;
}

} // namespace qv
