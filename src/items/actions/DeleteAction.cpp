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

namespace {

// Whether folder, the file's own or one above it, may go: stop itself or
// below it, or below it alone when stop ends in "/". "/" never goes.
bool withinStop(const std::string &folder, const std::string &stop)
{
    if (folder.empty() || folder == "/")
        return false;
    return stop.ends_with('/') ? folder.size() > stop.size() : folder.size() >= stop.size();
}

} // namespace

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
    const FolderFromRoot *opened = nullptr;
    std::string error;
    try {
        opened = &FileFolder(folder);
        error = deleteFile(*opened, name, path);
    } catch (const FileError &e) {
        // Gone, or no longer the folder the file was found in.
        error = e.SystemText();
    }
    const bool ok = error.empty();
    if (ok && record)
        record->SetValue("FullFilename", "");
    else if (ok)
        RemoveFileRecord(folder, name);
    ReportFileResult(record, ok, "Deleted", "delete", path, error);
    // Also after a failed delete: the folder may have been emptied by others.
    if (Settings.RemoveCurrent && opened)
        removeEmptyFolders(*opened, folder, subfolder);
}

std::string TDeleteActionThread::deleteFile(const FolderFromRoot &opened, const std::string &name,
                                            const std::string &path)
{
    const int error = RetryIfBusy(
        Settings.RetryCount,
        [&] {
            try {
                DeleteFileAt(opened.Folder().Fd(), name, path);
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

bool TDeleteActionThread::excluded(const std::string &folder) const
{
    return FileList && FileList->Excluded(folder);
}

void TDeleteActionThread::pruneEmptySubfolders(const FolderHandle &folder)
{
    PruneEmptyFolders(
        folder, [this](const std::string &path) { return excluded(path); },
        [this](const std::string &path) { Log(LogSuccess, "Removed folder " + path); });
}

void TDeleteActionThread::removeEmptyFolders(const FolderFromRoot &opened, const std::string &folder,
                                             const std::string &subfolder)
{
    const std::string stop = stopFolder(folder, subfolder);
    const int depth = static_cast<int>(opened.Depth());
    std::string current = RemoveSuffix(folder, "/");
    bool removed = false;
    // From the file's folder up, while inside stop: the levels below the root
    // through the handles they were reached by, the root and any folder
    // above it by path, as the user named them.
    for (int level = depth; withinStop(current, stop) && !excluded(current); --level) {
        // Files of a folder come one after another, and deleting them changes
        // none of its subfolders: those are pruned once, not once per file.
        if (Settings.RemoveEmptySubfolders && (level != depth || current != prunedFolder_)) {
            if (level >= 0) {
                pruneEmptySubfolders(opened.Level(level));
            } else {
                try {
                    pruneEmptySubfolders(FolderFromRoot(current, current).Folder());
                } catch (const FileError &) {
                }
            }
            if (level == depth)
                prunedFolder_ = current;
        }
        // The removal itself tells a folder that still holds files, far
        // faster than a listing of a large folder would. A folder that cannot
        // be removed is no failure of the file's.
        try {
            if (level >= 1)
                opened.RemoveLevel(level);
            else
                RemoveDirectory(current);
        } catch (const FileError &) {
            break;
        }
        removed = true;
        Log(LogSuccess, "Removed folder " + current);
        const std::size_t slash = current.rfind('/');
        current.resize(slash == std::string::npos ? 0 : slash);
    }
    // The file's folder is gone with the first removal: its handle serves no other file.
    if (removed)
        ForgetFileFolder();
}

} // namespace qv
