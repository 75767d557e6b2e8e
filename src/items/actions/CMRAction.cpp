#include "items/actions/CMRAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "framework/text/Translation.h"
#include "framework/text/Wildcard.h"
#include "items/ItemValues.h"
#include "items/actions/RetryIfBusy.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/PathComponents.h"
#include "regex/Regex.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <thread>

namespace qv {

namespace {

// The file systems the masks were made for drop trailing dots from a name,
// so "*.*" never gave README a dot of its own; here the dot would stay (and
// make a 255-byte name too long). A source name ending in "." keeps its dots.
std::string withoutAddedTrailingDots(std::string path, std::string_view sourceName)
{
    if (!sourceName.empty() && sourceName.back() == '.')
        return path;
    const size_t nameStart = path.rfind('/') + 1;
    const size_t end = path.find_last_not_of('.');
    if (end != std::string::npos && end >= nameStart)
        path.resize(end + 1);
    return path;
}

ReplaceRule replaceRule(int overwrite)
{
    if (overwrite <= 0)
        return ReplaceRule::Never;
    return overwrite == 1 ? ReplaceRule::Always : ReplaceRule::UnlessReadOnly;
}

} // namespace

struct TCMRActionThread::Operation {
    const char *Done, *Verb;
    std::string TargetText; // how the log line names the target
    std::string Source;     // the file's full path now
    std::string NewPath;    // the file's full path once done
    bool Needed = true;     // false: the file already is where it should go
};

struct TCMRActionThread::FileTask {
    TFileRecord *Record; // a test run's; nullptr in a job
    std::string Folder, Name, Subfolder;
    std::optional<std::string> NewName;
    Operation Op;
};

namespace {

// Files under way at once: enough to keep every thread busy past a large
// file. A copy that waits to replace its target holds a descriptor until it
// is in place: this and a replacement batch stay well below the usual limit
// of 1,024 open files.
constexpr std::size_t CopyWindow = 128;

} // namespace

int TCMRActionThread::DefaultCopyThreads()
{
    // The work is the kernel's, on different files: it spreads over cores,
    // up to where the threads wait for the file system's own locks (measured
    // on ext4: four threads copy half as fast again as one, eight no faster).
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

TCMRSettings TCMRSettings::FromValues(const TStringList &values)
{
    TCMRSettings settings;
    settings.Destination = values.Values("Path");
    settings.DestinationIsRegex = FlagValue(values, "PathRegex");
    settings.Overwrite = IntValue(values, "Overwrite", 1);
    settings.Retry = FlagValue(values, "Retry");
    settings.RetryCount = settings.Retry ? IntValue(values, "RetryCount", 0) : 0;
    settings.RetryDelay = settings.Retry ? IntValue(values, "RetryDelay", 0) : 0;
    return settings;
}

void TCMRActionThread::Init()
{
    TActionThread::Init();
    Settings = TCMRSettings();
    NamePattern.clear();
    newNames_.reset();
}

void TCMRActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Copy)), false, false, false,
          TCMRSettings::FromValues(values));
}

void TCMRActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                             const TStringList &constants, bool deleteSource, int itemType,
                             bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
                             const TCMRSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
    Settings.Destination = settings.DestinationIsRegex ? ExpandConstantsInTemplate(settings.Destination, constants)
                                                       : ExpandConstants(settings.Destination, constants);
    makeNamePattern();
}

void TCMRActionThread::makeNamePattern()
{
    // From the filter as set up, constants expanded: the mask that chose the
    // file is the one its new name is made from.
    const bool maskEnabled = FlagValue(Filter, "FilterFilenameEnabled");
    const bool maskIsRegex = FlagValue(Filter, "FilterFilenameRegex");
    const std::string mask = Filter.Values("FilterFilename");
    NamePattern.clear();
    newNames_.reset();
    if (!Settings.DestinationIsRegex) {
        if (maskEnabled && !maskIsRegex)
            NamePattern = mask;
        return;
    }
    if (maskEnabled)
        NamePattern = maskIsRegex ? mask : WildcardToRegEx(mask, true);
    if (NamePattern.empty() || Settings.Destination.empty())
        NamePattern = WildcardToRegEx("*", true);
}

void TCMRActionThread::Execute()
{
    struct EndCopies {
        TCMRActionThread &action;
        ~EndCopies()
        {
            // After an error that ended the walk the copies made are told,
            // those waiting to replace their targets dropped, the targets as
            // they were. The run failed with the first error already.
            while (action.copies_ && !action.copies_->Empty()) {
                try {
                    action.copies_->Finish();
                } catch (...) {
                }
            }
            const ScopedBatchEnd end(action.replacements_);
            action.copies_.reset(); // waits for the copies under way
            action.unplacedTargets_.clear();
        }
    } endCopies{*this};
    TActionThread::Execute();
}

void TCMRActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                   const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    std::string source = folder + name;
    std::string error;
    std::optional<std::string> newName = newNameOf(source, name, subfolder, error);
    const std::string noName;
    const std::string &to = newName ? *newName : noName;
    FileTask task{record, folder, name, subfolder, {},
                  actionType() == TActionType::Move     ? moveOperation(std::move(source), folder, name, to)
                  : actionType() == TActionType::Rename ? renameOperation(std::move(source), folder, name, to)
                                                        : copyOperation(std::move(source), to)};
    task.NewName = std::move(newName);
    if (!task.NewName)
        task.Op.TargetText = Settings.Destination;
    const bool toDo = task.NewName && task.Op.Needed;
    if (actionType() == TActionType::Copy && !Standalone) {
        copyAlongside(std::make_shared<const FileTask>(std::move(task)), Outcome{error, nullptr}, toDo);
        return;
    }
    // Nothing here waits for a batch: the outcome is told at once.
    const Outcome outcome = toDo ? perform(task.Op) : Outcome{error, nullptr};
    tellOutcome(task, outcome.Error);
}

void TCMRActionThread::copyAlongside(const std::shared_ptr<const FileTask> &task, Outcome known, bool toDo)
{
    if (!copies_)
        copies_ = std::make_unique<TOrderedWork<Outcome>>(CopyThreads, CopyWindow);
    if (!toDo) {
        copies_->AddDone(std::move(known), [this, task](Outcome &outcome) { place(task, outcome, false); });
        return;
    }
    // Copies to one target keep their order: the later one replaces the earlier.
    if (unplacedTargets_[task->Op.NewPath]++ > 0)
        copies_->Finish();
    copies_->Add(
        [this, task] {
            // Aborted: files not yet started are left alone.
            return Terminated() ? Outcome{{}, nullptr, false} : perform(task->Op);
        },
        [this, task](Outcome &outcome) {
            if (outcome.Performed)
                place(task, outcome, true);
            else
                placed(task->Op.NewPath);
        });
}

void TCMRActionThread::WaitForWorkOn(const std::string &path)
{
    if (!unplacedTargets_.empty() && unplacedTargets_.contains(path)) {
        copies_->Finish();
        replacements_.Flush();
    }
}

void TCMRActionThread::Dismiss(const std::string &path)
{
    if (!Logs(LogDetail))
        return;
    if (!copies_) {
        TActionThread::Dismiss(path);
        return;
    }
    copies_->AddDone(Outcome{}, [this, path](Outcome &) {
        replacements_.Add(nullptr, ReplaceRule::Always, [this, path](int) { TActionThread::Dismiss(path); });
    });
}

void TCMRActionThread::place(const std::shared_ptr<const FileTask> &task, Outcome &outcome, bool performed)
{
    // A copy over an existing file may wait for its batch: the outcome is
    // told once it is in place.
    replacements_.Add(std::move(outcome.Waiting), replaceRule(Settings.Overwrite),
                      [this, task, performed, error = std::move(outcome.Error)](int placeError) {
                          if (performed)
                              placed(task->Op.NewPath);
                          tellOutcome(*task, placeError ? SystemErrorText(placeError) : error);
                      });
}

void TCMRActionThread::placed(const std::string &target)
{
    const auto found = unplacedTargets_.find(target);
    if (found != unplacedTargets_.end() && --found->second == 0)
        unplacedTargets_.erase(found);
}

void TCMRActionThread::FilesDone()
{
    if (copies_)
        copies_->Finish();
    replacements_.Flush();
}


void TCMRActionThread::tellOutcome(const FileTask &task, const std::string &error)
{
    const Operation &operation = task.Op;
    const bool ok = error.empty();
    if (task.Record)
        showResult(*task.Record, task.NewName, ok && operation.Needed ? operation.NewPath : "");
    else if (ok && operation.Needed)
        keepListInStep(task.Folder, task.Name, task.Subfolder, operation.NewPath);
    // A success line nobody keeps is not made (an error line still marks the run).
    if (ok && !task.Record && !Logs(LogSuccess))
        return;
    ReportFileResult(task.Record, ok, operation.Done, operation.Verb,
                     task.Folder + task.Name + " to " + operation.TargetText, error);
}

std::optional<std::string> TCMRActionThread::newNameOf(const std::string &source, const std::string &name,
                                                       const std::string &subfolder, std::string &error)
{
    // An empty destination would name the root folder, or no name at all.
    if (Settings.Destination.empty()) {
        error = Translate("the destination is empty");
        return std::nullopt;
    }
    if (!newNames_)
        newNames_.emplace(NamePattern, Settings.Destination, FlagValue(Filter, "FilterFilenameCaseSensitive"),
                          Settings.DestinationIsRegex, actionType() != TActionType::Rename);
    std::optional<std::string> newName = newNames_->Make(source, subfolder);
    if (!newName) {
        const int stop = newNames_->StoppedBy();
        error = stop != 0 ? Translate(RegExStopText(stop)) : Translate("the destination doesn't fit the file name");
        return newName;
    }
    return withoutAddedTrailingDots(std::move(*newName), name);
}

void TCMRActionThread::showResult(TFileRecord &record, const std::optional<std::string> &newName,
                                  const std::string &newPath) const
{
    if (newName && actionType() != TActionType::Rename)
        record.SetValue("DestinationFolder", FolderPart(*newName));
    if (newName && actionType() != TActionType::Move)
        record.SetValue("DestinationName", NamePart(*newName));
    if (!newPath.empty())
        record.SetValue("FullFilename", newPath);
}

void TCMRActionThread::keepListInStep(const std::string &folder, const std::string &name,
                                      const std::string &subfolder, const std::string &newPath)
{
    // The new file joins the list only when the whole action succeeds.
    if (actionType() != TActionType::Copy)
        RemoveFileRecord(folder, name);
    AddNewFilePath(newPath, subfolder, &NewFiles);
}

TCMRActionThread::Operation TCMRActionThread::copyOperation(std::string source, const std::string &newName)
{
    const bool needed = !sameEntry_(source, newName);
    return {"Copied", "copy", newName, std::move(source), newName, needed};
}

TCMRActionThread::Operation TCMRActionThread::moveOperation(std::string source, const std::string &folder,
                                                            const std::string &name, const std::string &newName)
{
    std::string newFolder(FolderPart(newName));
    std::string newPath = newFolder + name;
    const bool needed = newFolder != folder && !sameEntry_(source, newPath);
    return {"Moved", "move", std::move(newFolder), std::move(source), std::move(newPath), needed};
}

TCMRActionThread::Operation TCMRActionThread::renameOperation(std::string source, const std::string &folder,
                                                              const std::string &name,
                                                              const std::string &newName) const
{
    std::string newFileName(NamePart(newName));
    std::string newPath = folder + newFileName;
    const bool needed = newFileName != name;
    return {"Renamed", "rename", std::move(newFileName), std::move(source), std::move(newPath), needed};
}

template <typename Work> void TCMRActionThread::intoFolder(std::string_view folder, const Work &work)
{
    {
        // Held while the folder is made: a copy into it waits until it is there.
        const std::lock_guard lock(folderMutex_);
        if (!madeFolders_.contains(folder)) {
            CreateDirectories(std::string(folder));
            madeFolders_.emplace(folder);
        }
    }
    try {
        work();
    } catch (const FileError &e) {
        if (e.Code() != ENOENT || DirectoryExists(std::string(folder)))
            throw;
        // Removed since: made again.
        CreateDirectories(std::string(folder));
        work();
    }
}

std::unique_ptr<FileReplacement> TCMRActionThread::attempt(const Operation &operation)
{
    const ReplaceRule rule = replaceRule(Settings.Overwrite);
    if (actionType() == TActionType::Rename) {
        MoveFile(PathFromRoot(operation.Source), operation.NewPath, rule);
        return nullptr;
    }
    std::unique_ptr<FileReplacement> waiting;
    intoFolder(FolderPart(operation.NewPath), [&] {
        if (actionType() == TActionType::Move)
            MoveFile(PathFromRoot(operation.Source), operation.NewPath, rule);
        else
            waiting = copy(operation.Source, operation.NewPath, rule);
    });
    return waiting;
}

std::unique_ptr<FileReplacement> TCMRActionThread::copy(const std::string &source, const std::string &target,
                                                        ReplaceRule rule)
{
    // A job's copy over an existing file waits for a batch; a test run's goes
    // in place at once.
    if (Standalone) {
        CopyFile(source, target, rule);
        return nullptr;
    }
    // A recurring copy finds its targets there, a first one finds none: each
    // file is expected to be like the last.
    const bool expectTarget = rule == ReplaceRule::Never || lastTargetExisted_;
    std::unique_ptr<FileReplacement> waiting =
        CopyFileUnlessReplacing(source, target, rule, expectTarget ? TargetGuess::Existing : TargetGuess::Missing);
    lastTargetExisted_ = waiting != nullptr;
    return waiting;
}

TCMRActionThread::Outcome TCMRActionThread::perform(const Operation &operation)
{
    std::unique_ptr<FileReplacement> waiting;
    const auto once = [&] {
        try {
            waiting = attempt(operation);
            return 0;
        } catch (const FileError &e) {
            return e.Code();
        }
    };
    // Held by reference: nothing is allocated for it per file.
    const int error = RetryIfBusy(Settings.RetryCount, std::cref(once), [this] { Delay(Settings.RetryDelay); });
    return {error == 0 ? "" : SystemErrorText(error), std::move(waiting)};
}

} // namespace qv
