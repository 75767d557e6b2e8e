/*
 * Decides whether two paths lead to the same folder or directory entry by comparing the device and
 * inode numbers from stat. SameEntryCheck compares the name parts as text first. It stats the
 * folders only when the names match, and it keeps the answer for the last pair of folder texts, so
 * many files from one pair of folders cost one lookup.
 */
#include "platform/FileIdentity.h"

#include "platform/PathComponents.h"

#include <sys/stat.h>

namespace qv {

namespace {

bool sameFolder(const std::string &a, const std::string &b)
{
    if (a == b)
        return true;
    const std::optional<FolderId> idA = FolderIdOf(a);
    // When a's folder cannot be looked at, the answer is false, whatever b is.
    return idA && idA == FolderIdOf(b);
}

} // namespace

std::optional<FolderId> FolderIdOf(const std::string &path)
{
    struct stat st;
    // An empty path stats ".", so the folder part of a bare name counts as the current folder.
    if (stat(path.empty() ? "." : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

bool SameDirectoryEntry(std::string_view a, std::string_view b)
{
    return SameEntryCheck()(a, b);
}

bool SameEntryCheck::operator()(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (NamePart(a) != NamePart(b))
        return false;
    const std::string_view folderA = FolderPart(a), folderB = FolderPart(b);
    // The cached answer is reused only when both folder texts equal the last pair exactly.
    if (!known_ || folderA != folderA_ || folderB != folderB_) {
        known_ = true;
        folderA_ = folderA;
        folderB_ = folderB;
        sameFolder_ = sameFolder(folderA_, folderB_);
    }
    return sameFolder_;
}

} // namespace qv
