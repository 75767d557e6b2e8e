// The local scans of TThreadWithFileFilter: the exclude-mask test, the item
// folder, and the per-file scan of one folder.

#include "engine/FileFilter.h"
#include "engine/ThreadWithFileFilter.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "framework/text/Wildcard.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"

namespace qv {

namespace {

bool isOn(const TStringList &filter, std::string_view name)
{
    return filter.Values(name) == "1";
}

// verb + path + name in one allocation: the scan logs a line per file.
std::string fileLogLine(std::string_view verb, const std::string &path, const std::string &name)
{
    std::string line;
    line.reserve(verb.size() + path.size() + name.size());
    line.append(verb).append(path).append(name);
    return line;
}

} // namespace

bool TThreadWithFileFilter::MatchesAnyMask(const std::string &text, const TStringList &masks, bool caseSensitive,
                                           bool isRegex)
{
    for (int i = 0; i < masks.Count(); ++i)
        if (WildcardMatchName(masks[i], text, caseSensitive, isRegex))
            return true;
    return false;
}

void TThreadWithFileFilter::ForceItemFolder()
{
    try {
        CreateDirectories(Folder);
    } catch (const FileError &) {
        throw Exception(Translate("Folder couldn't be created ") + Folder);
    }
}

unsigned TThreadWithFileFilter::ScanFields(bool useAttributes, bool useDate) const
{
    // The stages of FileMatchesFilter that read each detail; the listing then
    // costs no stat per file when only names are tested, as for find.
    if (Standalone || (useAttributes && isOn(Filter, "FilterFileAttributesEnabled")))
        return ListAll;
    const bool sizeTested = isOn(Filter, "FilterFileSizeFromEnabled") || isOn(Filter, "FilterFileSizeToEnabled");
    const bool dateTested =
        useDate && (isOn(Filter, "FilterFileDateFromEnabled") || isOn(Filter, "FilterFileDateToEnabled"));
    return sizeTested || dateTested ? ListDetails : ListNames;
}

void TThreadWithFileFilter::LogUnreadableEntries(const std::string &folder, const std::vector<DirEntry> &entries)
{
    for (const DirEntry &entry : entries)
        if (entry.Error)
            Log(LogError, FileErrorText(entry.Error, "Cannot read", folder + entry.Name));
}

int TThreadWithFileFilter::ScanFolder(const std::string &folder, bool matchFolderAndFile, bool useAttributes,
                                      bool useDate, const std::string &subfolder)
{
    const std::string path = EnsureSuffix(folder, "/");
    return ScanEntries(path, ListDirectory(path, ScanFields(useAttributes, useDate)), matchFolderAndFile,
                       useAttributes, useDate, subfolder);
}

int TThreadWithFileFilter::ScanEntries(const std::string &folder, const std::vector<DirEntry> &entries,
                                       bool matchFolderAndFile, bool useAttributes, bool useDate,
                                       const std::string &subfolder)
{
    const std::string path = EnsureSuffix(folder, "/");
    LogUnreadableEntries(path, entries);
    // Read once per folder: Filter may be set anew between scans.
    const TPreparedFileFilter filter(Filter, matchFolderAndFile, useAttributes, useDate);
    return scanFiles(path, entries, subfolder, [&](std::size_t i) {
        const DirEntry &entry = entries[i];
        return filter.Matches(path, entry.Name, entry.Size, entry.Time, entry.Attr, entry.Modified);
    });
}

int TThreadWithFileFilter::ScanListed(const LookaheadFolder &folder, const std::string &subfolder)
{
    LogUnreadableEntries(folder.Path, folder.Entries);
    return scanFiles(folder.Path, folder.Entries, subfolder, [&](std::size_t i) {
        if (i == folder.MarkErrorAt)
            std::rethrow_exception(folder.MarkError);
        return static_cast<bool>(folder.Marks[i]);
    });
}

template <typename Passes>
int TThreadWithFileFilter::scanFiles(const std::string &path, const std::vector<DirEntry> &entries,
                                     const std::string &subfolder, Passes passes)
{
    int count = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (Terminated())
            break;
        const DirEntry &entry = entries[i];
        if (!entry.IsFile())
            continue;
        const bool ok = passes(i);
        if (ok) {
            // Only a test run shows the date; a job's listing may not have read it.
            const TDateTime date = Standalone ? FileDateOrNull(entry.Time) : NullDate;
            // Actions work down from the scanned folder, never through a
            // link put in place of one of its subfolders after the scan.
            ListFile(path, entry.Name, subfolder, entry.Size, date, entry.Attr, nullptr, Folder);
            ++count;
        }
        if (const TLogLevel level = ok ? LogSuccess : LogDetail; Logs(level))
            Log(level, fileLogLine(ok ? "Using " : "Dismissed ", path, entry.Name));
        SetStepNumber(FileStep, ++FileCount);
    }
    return count;
}

} // namespace qv
