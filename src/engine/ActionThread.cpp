/*
 * Runs a file action as a worker over a set of files. Execute asks BeforeRun, then either scans
 * the test folder in Folder (Standalone), making a record for each file, or walks the job's
 * FileList, reading each listed file from disk again. Each file that passes Filter goes to the
 * virtual ProcessFile and every other one to Dismiss, while the FolderStep and FileStep rows carry
 * the counts, the final state and any error text. During a scan or walk, fileRoot_ holds the root
 * the current file was found under, so FileRoot and FileFolder open folders down from it;
 * FileFolder keeps the last folder it opened for the next file.
 */
#include "engine/ActionThread.h"

#include "engine/FileFilter.h"
#include "framework/text/StringUtils.h"
#include "platform/DirListing.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/PathComponents.h"

#include <cerrno>
#include <optional>

namespace qv {

// Puts every setting back to its default before a use; FileStep = 1 gives the test run two step
// rows, 0 for folders and 1 for files.
void TActionThread::Init()
{
    TJobItemThread::Init();
    FolderStep = 0;
    FileStep = 1;
    IncludeSubfolders = false;
    KeepFolderStructure = false;
    KeepRootFolder = false;
    // Closes any folder kept open by FileFolder from an earlier use.
    fileFolder_.reset();
}

void TActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                          const TStringList &constants, bool deleteSource, int itemType, bool includeSubfolders,
                          bool keepFolderStructure, bool keepRootFolder)
{
    TJobItemThread::Setup(folder, filterValues, constants, deleteSource, itemType);
    IncludeSubfolders = includeSubfolders;
    KeepFolderStructure = keepFolderStructure;
    KeepRootFolder = keepRootFolder;
}

void TActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                const std::string &, std::int64_t, TDateTime, int)
{
    // record is nullptr in a job run, so only a test run's record gets the name.
    if (record)
        record->SetValue("FullFilename", folder + name);
}

const FolderFromRoot &TActionThread::FileFolder(const std::string &folder)
{
    const std::string &root = FileRoot(folder);
    // Reopens only when the folder or its root differs from the last call: files "/d/a/x" then
    // "/d/a/y" share one opening, and a following "/d/b/z" replaces it.
    if (!fileFolder_ || fileFolderPath_ != folder || fileFolderRoot_ != root) {
        fileFolder_.reset();
        fileFolder_.emplace(root, folder);
        fileFolderRoot_ = root;
        fileFolderPath_ = folder;
    }
    return *fileFolder_;
}

std::string TActionThread::PathFromRoot(const std::string &path)
{
    // Splits path into its folder, opened from the root, and its name, then joins the name onto
    // that opened folder.
    return PathThrough(FileFolder(std::string(FolderPart(path))).Folder(), std::string(NamePart(path)));
}

void TActionThread::CheckOpenedFromRoot(const std::string &path, int fd)
{
    CheckOpenedThrough(FileFolder(std::string(FolderPart(path))).Folder(), std::string(NamePart(path)), fd, path);
}

void TActionThread::Dismiss(const std::string &path)
{
    if (Logs(LogDetail))
        Log(LogDetail, "Dismissed " + path);
}

void TActionThread::ReportFileResult(TFileRecord *record, bool ok, const std::string &done,
                                     const std::string &verb, const std::string &object,
                                     const std::string &errorText)
{
    LogOperation(ok, done, verb, object, errorText);
    if (record)
        SetExecutionResult(*record, ok, errorText);
}

void TActionThread::Execute()
{
    // Stays StepSkipped when BeforeRun declines, so both rows show skipped and AfterRun gets
    // false.
    TStepState state = StepSkipped;
    std::string error;
    if (BeforeRun()) {
        folderCount_ = 0;
        SetStepState(FolderStep, StepRunning);
        SetStepState(FileStep, StepRunning);
        // True only when the body ran to its end without throwing; a thrown message lands in error
        // and becomes both rows' text.
        const bool done = RunGuarded(
            [this] {
                if (Standalone)
                    scanTestFolder();
                else
                    walkFileList();
                // Reached only after every file: a throw from the walk or from ProcessFile skips
                // it.
                FilesDone();
                CheckAborted();
            },
            [&error](const std::string &message) { error = message; });
        state = done ? StepDone : StepFailed;
    }
    for (int step : {FolderStep, FileStep}) {
        SetStepState(step, state);
        if (!error.empty())
            SetStepText(step, error);
    }
    AfterRun(state == StepDone);
    // The files this action made join the job's list only on success, and only when there is a
    // list.
    if (state == StepDone && FileList)
        FileList->Append(std::move(NewFiles));
    Finish();
}

namespace {

// The file's entry as the disk has it now, reading only fields; nothing when
// it is gone or cannot be read.
std::optional<DirEntry> currentEntry(const std::string &path, unsigned fields)
{
    try {
        // A missing entry with no exception sets ENOENT, so the last error reads as "not found"; a
        // FileError is swallowed and also yields nothing.
        if (std::optional<DirEntry> entry = FindEntry(path, fields))
            return entry;
        SetLastError(ENOENT);
    } catch (const FileError &) {
    }
    return std::nullopt;
}

} // namespace

void TActionThread::walkFileList()
{
    // Each listed file is looked at again, for no more than the filter tests
    // and the action uses: one stat when that is no attribute.
    const unsigned fields = ScanFields(true, true) | ProcessFields();
    // The date is made only for an action that reads it: the filter tests the raw time.
    const bool datesRead = (ProcessFields() & ListDetails) != 0;
    // Prepared once for the whole walk rather than parsed again for each file.
    const TPreparedFileFilter filter(Filter, true, true, true);
    // Copies, as processing the file may remove its record; kept from file to
    // file, so their room is allocated once.
    std::string folder, subfolder, path;
    // Count is read again on each pass, as processing may change the list.
    for (int i = 0; FileList && i < FileList->Count() && !Terminated(); ++i) {
        if (!FileList->Listed(i))
            continue;
        folder = FileList->Folder(i);
        subfolder = FileList->Subfolder(i);
        path.assign(folder).append(FileList->Name(i));
        WaitForWorkOn(path);
        // The work finished there may have taken the file off the list.
        if (!FileList->Listed(i))
            continue;
        const std::optional<DirEntry> entry = currentEntry(path, fields);
        if (!entry || !entry->IsFile()) {
            // Gone since it was listed (an earlier action moved or deleted it).
            Dismiss(path);
            continue;
        }
        if (filter.Matches(folder, entry->Name, entry->Size, entry->Time, entry->Attr, entry->Modified)) {
            // Each list entry carries its own scan root; cleared after the loop so FileRoot falls
            // back to the file's folder outside a walk.
            fileRoot_.assign(FileList->Root(i));
            ProcessFile(nullptr, folder, entry->Name, subfolder, entry->Size,
                        datesRead ? FileDateOrNull(entry->Time) : NullDate, entry->Attr);
        } else {
            Dismiss(folder + entry->Name);
        }
    }
    fileRoot_.clear();
}

void TActionThread::scanTestFolder()
{
    // "/home/u/test/" gives root "/home/u/test"; with KeepRootFolder the prefix is "test", the
    // text after the last "/".
    const std::string root = RemoveSuffix(Folder, "/");
    std::string prefix;
    if (KeepRootFolder)
        prefix = root.substr(root.rfind('/') + 1);
    fileRoot_ = root;
    scanFolder(root, prefix);
    fileRoot_.clear();
}

void TActionThread::scanFolder(const std::string &folder, const std::string &subfolder)
{
    Log(LogDetail, "Scanning " + folder);
    const std::string path = EnsureSuffix(folder, "/");
    const std::vector<DirEntry> entries = ListDirectory(path);
    LogUnreadableEntries(path, entries);
    for (const DirEntry &entry : entries) {
        if (Terminated())
            return;
        if (!entry.IsFile())
            continue;
        if (FileMatchesFilter(Filter, path, entry.Name, entry.Size, entry.Time, entry.Attr, true, true, true, "",
                              entry.Modified)) {
            // Without KeepFolderStructure every record is made as if the file lay directly in the
            // test folder.
            const std::string recorded = KeepFolderStructure ? subfolder : "";
            const TDateTime date = FileDateOrNull(entry.Time);
            TFileRecord *record =
                AddFileRecord(path, entry.Name, recorded, entry.Size, date, entry.Attr, nullptr, Folder);
            ProcessFile(record, path, entry.Name, recorded, entry.Size, date, entry.Attr);
        } else {
            Dismiss(path + entry.Name);
        }
        // Counts every regular file looked at, matched or dismissed.
        SetStepNumber(FileStep, ++FileCount);
    }
    SetStepNumber(FolderStep, ++folderCount_);
    // Listed again: the files just processed may have made new folders, or
    // removed this one with its last file.
    if (!IncludeSubfolders || !DirectoryExists(path))
        return;
    for (const DirEntry &entry : ListDirectory(path, ListNames)) {
        if (Terminated())
            return;
        // Links to folders are not followed; the subfolder path grows as "a", then "a/b".
        if (entry.IsDirectory() && !entry.IsLink)
            scanFolder(path + entry.Name, subfolder.empty() ? entry.Name : subfolder + "/" + entry.Name);
    }
}

} // namespace qv
