// The attachment scan of TThreadWithFileFilter: the attachments of one
// received message, named safely, filtered and put into the download folder.

#include "engine/FileFilter.h"
#include "engine/ThreadWithFileFilter.h"
#include "framework/files/TempFolder.h"
#include "framework/text/StringUtils.h"
#include "platform/DirListing.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/FileReplacement.h"
#include "platform/FileTimes.h"

#include <filesystem>
#include <utility>

namespace qv {

namespace {

// The longest file name Linux file systems take, in bytes.
constexpr std::size_t MaxNameBytes = 255;

// At most max bytes of text, never ending inside a UTF-8 character. A
// character has at most three continuation bytes: a longer run is no UTF-8,
// and stepping back over all of it could leave nothing (or "..") of a name.
std::string cutUtf8(const std::string &text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    std::size_t end = max;
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}

// A name that cannot be a file of the folder ("", "." and "..", also when a
// cut made it so) is saved under a neutral one.
std::string usableName(std::string name)
{
    return name.empty() || name == "." || name == ".." ? std::string("attachment") : name;
}

// "report.pdf" gives "report" and ".pdf"; a name whose only dot comes first
// (".profile") has no extension.
std::pair<std::string, std::string> splitExtension(const std::string &name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// stem + tail within the name limit: the stem gives way first, so the
// extension (and a " (2)" before it) survives.
std::string fitName(const std::string &stem, const std::string &tail)
{
    if (tail.size() >= MaxNameBytes)
        return cutUtf8(stem + tail, MaxNameBytes);
    return cutUtf8(stem, MaxNameBytes - tail.size()) + tail;
}

// name, or "name (2).ext", "name (3).ext", ... when this run already saved one
// of that name.
std::string unusedName(const std::string &name, const std::set<std::string> &namesThisRun)
{
    if (!namesThisRun.count(name))
        return name;
    const auto [stem, extension] = splitExtension(name);
    for (int n = 2;; ++n) {
        std::string candidate = fitName(stem, " (" + std::to_string(n) + ")" + extension);
        if (!namesThisRun.count(candidate))
            return candidate;
    }
}

// Dates the saved content and reads its entry; nothing when it is gone.
std::optional<DirEntry> datedEntry(const std::string &path, std::time_t date)
{
    try {
        SetFileTimes(path, timespec{date, 0}, std::nullopt);
        return FindEntry(path);
    } catch (const FileError &) {
        return std::nullopt;
    }
}

void removeQuietly(const std::string &path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

std::string SafeAttachmentName(const std::string &fileName)
{
    std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
    // Never a hidden file: ".bashrc" from a sender must not replace the
    // user's own when the download folder is a home folder.
    name.erase(0, name.find_first_not_of('.'));
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    const auto [stem, extension] = splitExtension(name);
    return usableName(fitName(stem, extension));
}

TAttachmentsSaved TThreadWithFileFilter::SaveMessageAttachments(const std::vector<TAttachmentFile> &attachments,
                                                                std::optional<std::time_t> date,
                                                                const std::string &downloadFolder,
                                                                std::set<std::string> &namesThisRun)
{
    const std::string target = EnsureSuffix(ExpandShortPath(downloadFolder), "/");
    const std::time_t fileDate = date.value_or(std::time(nullptr));
    TAttachmentsSaved saved;
    for (const TAttachmentFile &attachment : attachments) {
        const std::optional<DirEntry> entry = datedEntry(attachment.StoredPath, fileDate);
        if (!entry || !entry->IsFile())
            continue;
        const std::string name = SafeAttachmentName(attachment.FileName);
        const std::string storedFolder = std::filesystem::path(attachment.StoredPath).parent_path().string() + "/";
        if (!FileMatchesFilter(Filter, storedFolder, name, entry->Size, entry->Time, entry->Attr, false, false,
                               true, "", entry->Modified)) {
            removeQuietly(attachment.StoredPath);
            Log(LogDetail, "Dismissed " + target + name);
            continue;
        }
        const std::string landed = unusedName(name, namesThisRun);
        try {
            // The message may be deleted on the server once this is saved: the
            // content reaches the disk before it takes its name (the move is a
            // rename when the temporary folder is on the same file system).
            FlushFile(attachment.StoredPath);
            MoveFile(attachment.StoredPath, target + landed, ReplaceRule::Always);
        } catch (const FileError &e) {
            // The content stays out of the list, so nothing counts it as saved.
            Log(LogError, FileErrorText(e.Code(), "Cannot save", target + landed));
            ++saved.Failed;
            continue;
        }
        namesThisRun.insert(landed);
        AddFileRecord(target, landed, "", entry->Size, FileDateOrNull(entry->Time), entry->Attr);
        ++saved.Kept;
        Log(LogSuccess, "Using " + target + landed);
    }
    if (saved.Kept > 0)
        FlushFolder(target);
    return saved;
}

} // namespace qv
