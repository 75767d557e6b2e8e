// The FTP scan of TThreadWithFileFilter: the files of one remote folder
// downloaded through the filter.

#include "engine/FileFilter.h"
#include "engine/ThreadWithFileFilter.h"
#include "framework/text/ErrorText.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "platform/DirListing.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileReplacement.h"
#include "platform/FileOperations.h"
#include "platform/FileTimes.h"
#include "platform/net/FtpSession.h"

#include <algorithm>

namespace qv {

namespace {

// The server refused this one file (a link to a folder, no permission) or
// sent it short: the session itself is still fine.
bool failedAlone(const Exception &e)
{
    return std::string_view(e.what()).starts_with("550") || dynamic_cast<const FtpSizeMismatch *>(&e);
}

} // namespace

bool TThreadWithFileFilter::SafeRemoteName(const std::string &name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

int TThreadWithFileFilter::DownloadFtpListing(FtpSession &session, const FtpListing &listing,
                                              const std::string &localFolder, bool matchFolderAndFile,
                                              bool useDate, const std::string &subfolder)
{
    const std::string local = EnsureSuffix(localFolder, "/");
    const std::string remote = EnsureSuffix(session.CurrentFolder(), "/");
    for (const std::string &line : listing.Skipped)
        Log(LogError, "Refused remote entry " + line);
    const TPreparedFileFilter filter(Filter, matchFolderAndFile, false, useDate);
    int count = 0;
    for (const FtpEntry &entry : listing.Entries) {
        if (Terminated())
            break;
        if (entry.IsFolder)
            continue;
        if (!SafeRemoteName(entry.Name)) {
            Log(LogError, "Refused remote entry " + remote + entry.Name);
            continue;
        }
        const std::int32_t date = entry.Modified ? DosDateFromTime(*entry.Modified) : 0;
        const std::optional<timespec> modified =
            entry.Modified ? std::optional<timespec>(timespec{*entry.Modified, 0}) : std::nullopt;
        const bool ok = filter.Matches(remote, entry.Name, entry.Size, date, 0, modified);
        if (ok && downloadFile(session, entry, local, remote)) {
            AddFileRecord(local, entry.Name, subfolder, entry.Size, FileDateOrNull(date), -1);
            ++count;
            Log(LogSuccess, "Using " + local + entry.Name);
            if (DeleteSource)
                deleteRemoteFile(session, entry, local, remote);
        } else if (!ok) {
            Log(LogDetail, "Dismissed " + local + entry.Name);
        }
        SetStepNumber(FileStep, ++FileCount);
    }
    return count;
}

bool TThreadWithFileFilter::downloadFile(FtpSession &session, const FtpEntry &entry, const std::string &local,
                                         const std::string &remote)
{
    if (!DirectoryExists(local)) {
        try {
            CreateDirectories(local);
        } catch (const FileError &) {
            throw Exception(Translate("Folder couldn't be created ") + local);
        }
    }
    try {
        // The old local file stays until the new one is complete. A link's
        // listed size is the link's own, not that of the file it leads to.
        const bool sized = entry.SizeKnown && !entry.IsLink;
        session.Download(entry.Name, local + entry.Name, sized ? std::optional(entry.Size) : std::nullopt);
    } catch (const Exception &e) {
        if (!failedAlone(e))
            throw;
        Log(LogError, "Failed to download " + remote + entry.Name + " " + CleanErrorMessage(e.what()));
        return false;
    }
    if (entry.Modified)
        SetFileTimes(local + entry.Name, timespec{*entry.Modified, 0}, std::nullopt);
    return true;
}

void TThreadWithFileFilter::deleteRemoteFile(FtpSession &session, const FtpEntry &entry, const std::string &local,
                                             const std::string &remote)
{
    // A file that changed on the server after it was listed, or a download
    // cut short unnoticed, must not cost the only whole copy.
    const std::optional<DirEntry> got = FindEntry(local + entry.Name, ListDetails);
    if (!got || got->Size != entry.Size) {
        Log(LogError, "Not deleted " + remote + entry.Name + ": downloaded " +
                          std::to_string(got ? got->Size : 0) + " bytes, listed " + std::to_string(entry.Size));
        return;
    }
    try {
        FlushFileAndName(local, entry.Name);
    } catch (const FileError &e) {
        Log(LogError, "Not deleted " + remote + entry.Name + ": " + CleanErrorMessage(e.what()));
        return;
    }
    session.Delete(entry.Name);
    Log(LogDetail, "Deleted " + remote + entry.Name);
}

} // namespace qv
