#include "items/actions/DeleteAction.h"

#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/files/FileUtils.h"
#include "framework/text/StringUtils.h"
#include "items/ItemValues.h"
#include "items/actions/RetryIfBusy.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"

namespace qv {

TDeleteSettings TDeleteSettings::FromValues(const TStringList &values)
{
    TDeleteSettings settings;
    settings.RemoveCurrent = FlagValue(values, "RemoveCurrent");
    settings.RemoveParent = FlagValue(values, "RemoveParent");
    settings.RemoveEmptySubfolders = FlagValue(values, "RemoveEmptySubfolders");
    settings.Retry = FlagValue(values, "Retry");
    settings.RetryCount = settings.Retry ? IntValue(values, "RetryCount", 0) : 0;
    settings.RetryDelay = settings.Retry ? IntValue(values, "RetryDelay", 0) : 0;
    return settings;
}

void TDeleteActionThread::Init()
{
    TActionThread::Init();
    Settings = TDeleteSettings();
    prunedFolder_.clear();
}

void TDeleteActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Delete)), false, false, false,
          TDeleteSettings::FromValues(values));
}

void TDeleteActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                                const TStringList &constants, bool deleteSource, int itemType,
                                bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
                                const TDeleteSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
}

void TDeleteActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                      const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    const std::string error = deleteFile(path);
    const bool ok = error.empty();
    if (ok && record)
        record->SetValue("FullFilename", "");
    else if (ok)
        RemoveFileRecord(folder, name);
    ReportFileResult(record, ok, "Deleted", "delete", path, error);
    // Also after a failure: the folder may have been emptied by others.
    if (Settings.RemoveCurrent)
        removeEmptyFolders(folder, subfolder);
}

std::string TDeleteActionThread::deleteFile(const std::string &path)
{
    const int error = RetryIfBusy(
        Settings.RetryCount,
        [&] {
            try {
                DeleteFile(path);
                return 0;
            } catch (const FileError &e) {
                return e.Code();
            }
        },
        [this] { Delay(Settings.RetryDelay); });
    return error == 0 ? "" : SystemErrorText(error);
}

std::string TDeleteActionThread::stopFolder(const std::string &folder, const std::string &subfolder) const
{
    const std::string dir = RemoveSuffix(folder, "/");
    const std::string sub = RemoveSuffix(subfolder, "/");
    // Whole components only: a subfolder "b" is no part of the folder "/in/ab".
    if (!Settings.RemoveParent || sub.empty() || !dir.ends_with("/" + sub))
        return dir;
    // With its "/": the folder the subfolder is relative to stays.
    return dir.substr(0, dir.size() - sub.size());
}

void TDeleteActionThread::removeEmptyFolders(const std::string &folder, const std::string &subfolder)
{
    const std::string dir = RemoveSuffix(folder, "/");
    if (dir.empty())
        return;
    // Files of a folder come one after another, and deleting them changes
    // none of its subfolders: those are pruned once, not once per file.
    if (Settings.RemoveEmptySubfolders && dir != prunedFolder_) {
        PruneEmptySubfolders(dir);
        prunedFolder_ = dir;
    }
    // The removal itself tells a folder that still holds files, far faster
    // than a listing of a large folder would. A folder that cannot be removed
    // is no failure of the file's.
    try {
        RemoveDirectory(dir);
    } catch (const FileError &) {
        return;
    }
    const std::string parents = RemoveEmptyFolders(dir.substr(0, dir.rfind('/')), stopFolder(folder, subfolder),
                                                   Settings.RemoveEmptySubfolders);
    Log(LogSuccess, "Removed folder " + (parents.empty() ? dir : parents));
}

} // namespace qv
