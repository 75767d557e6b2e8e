#include "items/actions/CMRAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/MakeNewName.h"
#include "framework/text/Translation.h"
#include "framework/text/Wildcard.h"
#include "items/ItemValues.h"
#include "items/actions/RetryIfBusy.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"

#include <cerrno>
#include <functional>

namespace qv {

namespace {

// Up to and including the last "/".
std::string folderPart(const std::string &path)
{
    return path.substr(0, path.rfind('/') + 1);
}

std::string namePart(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// The file systems the masks were made for drop trailing dots from a name,
// so "*.*" never gave README a dot of its own; here the dot would stay (and
// make a 255-byte name too long). A source name ending in "." keeps its dots.
std::string withoutAddedTrailingDots(std::string path, const std::string &sourceName)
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
    std::string Done, Verb;
    std::string TargetText; // how the log line names the target
    std::string NewPath;    // the file's full path once done
    bool Needed = true;     // false: the file already is where it should go
    std::function<void()> Attempt; // throws FileError
};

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

void TCMRActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                   const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string source = folder + name;
    std::string error;
    const std::optional<std::string> newName = newNameOf(source, subfolder, error);
    Operation operation = actionType() == TActionType::Move     ? moveOperation(folder, name, newName.value_or(""))
                          : actionType() == TActionType::Rename ? renameOperation(folder, name, newName.value_or(""))
                                                                : copyOperation(source, newName.value_or(""));
    if (!newName)
        operation.TargetText = Settings.Destination;
    else if (operation.Needed)
        error = perform(operation);
    // A copy over an existing file may wait for its batch: the outcome is
    // told once it is in place.
    replacements_.Add(std::move(waitingCopy_), replaceRule(Settings.Overwrite),
                      [=, this, operation = std::move(operation)](int placeError) {
                          tellOutcome(record, folder, name, subfolder, newName, operation,
                                      placeError ? SystemErrorText(placeError) : error);
                      });
}

void TCMRActionThread::FilesDone()
{
    replacements_.Flush();
}

void TCMRActionThread::tellOutcome(TFileRecord *record, const std::string &folder, const std::string &name,
                                   const std::string &subfolder, const std::optional<std::string> &newName,
                                   const Operation &operation, const std::string &error)
{
    const std::string source = folder + name;
    const bool ok = error.empty();
    if (record)
        showResult(*record, newName, ok && operation.Needed ? operation.NewPath : "");
    else if (ok && operation.Needed)
        keepListInStep(folder, name, subfolder, operation.NewPath);
    ReportFileResult(record, ok, operation.Done, operation.Verb, source + " to " + operation.TargetText, error);
}

std::optional<std::string> TCMRActionThread::newNameOf(const std::string &source, const std::string &subfolder,
                                                       std::string &error) const
{
    // An empty destination would name the root folder.
    if (Settings.Destination.empty() && actionType() != TActionType::Rename) {
        error = Translate("the destination is empty");
        return std::nullopt;
    }
    std::optional<std::string> newName =
        MakeNewName(NamePattern, Settings.Destination, source, subfolder,
                    FlagValue(Filter, "FilterFilenameCaseSensitive"), Settings.DestinationIsRegex,
                    actionType() != TActionType::Rename);
    if (!newName) {
        error = Translate("the destination doesn't fit the file name");
        return newName;
    }
    return withoutAddedTrailingDots(*newName, namePart(source));
}

void TCMRActionThread::showResult(TFileRecord &record, const std::optional<std::string> &newName,
                                  const std::string &newPath) const
{
    if (newName && actionType() != TActionType::Rename)
        record.SetValue("DestinationFolder", folderPart(*newName));
    if (newName && actionType() != TActionType::Move)
        record.SetValue("DestinationName", namePart(*newName));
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

TCMRActionThread::Operation TCMRActionThread::copyOperation(const std::string &source,
                                                            const std::string &newName)
{
    const ReplaceRule rule = replaceRule(Settings.Overwrite);
    return {"Copied", "copy", newName, newName, newName != source, [this, source, newName, rule] {
                intoFolder(folderPart(newName), [&] {
                    // A job's copy over an existing file waits for a batch; a
                    // test run's goes in place at once.
                    if (Standalone) {
                        CopyFile(source, newName, rule);
                        return;
                    }
                    // A recurring copy finds its targets there, a first one finds none:
                    // each file is expected to be like the last.
                    const bool expectTarget = rule == ReplaceRule::Never || lastTargetExisted_;
                    waitingCopy_ = CopyFileUnlessReplacing(source, newName, rule,
                                                           expectTarget ? TargetGuess::Existing : TargetGuess::Missing);
                    lastTargetExisted_ = waitingCopy_ != nullptr;
                });
            }};
}

TCMRActionThread::Operation TCMRActionThread::moveOperation(const std::string &folder, const std::string &name,
                                                            const std::string &newName)
{
    const ReplaceRule rule = replaceRule(Settings.Overwrite);
    const std::string newFolder = folderPart(newName);
    return {"Moved", "move", newFolder, newFolder + name, newFolder != folder, [=, this] {
                intoFolder(newFolder, [&] { MoveFile(folder + name, newFolder + name, rule); });
            }};
}

TCMRActionThread::Operation TCMRActionThread::renameOperation(const std::string &folder,
                                                              const std::string &name,
                                                              const std::string &newName)
{
    const ReplaceRule rule = replaceRule(Settings.Overwrite);
    const std::string newFileName = namePart(newName);
    return {"Renamed", "rename", newFileName, folder + newFileName, newFileName != name,
            [=] { MoveFile(folder + name, folder + newFileName, rule); }};
}

void TCMRActionThread::intoFolder(const std::string &folder, const std::function<void()> &operation)
{
    // Files come folder by folder: each target folder is made sure of once.
    if (folder != madeFolder_) {
        CreateDirectories(folder);
        madeFolder_ = folder;
    }
    try {
        operation();
    } catch (const FileError &e) {
        if (e.Code() != ENOENT || DirectoryExists(folder))
            throw;
        // Removed since: made again.
        CreateDirectories(folder);
        operation();
    }
}

std::string TCMRActionThread::perform(const Operation &operation)
{
    const int error = RetryIfBusy(
        Settings.RetryCount,
        [&] {
            try {
                operation.Attempt();
                return 0;
            } catch (const FileError &e) {
                return e.Code();
            }
        },
        [this] { Delay(Settings.RetryDelay); });
    return error == 0 ? "" : SystemErrorText(error);
}

} // namespace qv
