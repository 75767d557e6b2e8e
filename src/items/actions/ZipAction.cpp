#include "items/actions/ZipAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/Translation.h"
#include "items/ItemValues.h"
#include "platform/Exception.h"
#include "platform/FileOperations.h"
#include "platform/FileTimes.h"

#include <chrono>
#include <ctime>
#include <exception>

namespace qv {

namespace {

// name with ".zip" when its extension (from the last dot of the file name)
// is shorter than two characters: backup and backup. become backup.zip.
std::string WithZipExtension(std::string name)
{
    const size_t fileName = name.rfind('/') + 1;
    const size_t dot = name.rfind('.');
    const size_t extensionLength = dot == std::string::npos || dot < fileName ? 0 : name.size() - dot;
    if (extensionLength < 2) {
        if (extensionLength == 0)
            name += '.';
        name += "zip";
    }
    return name;
}

// The packed DOS date of a date-time from the file list; now when it has none.
uint32_t DosDateOf(TDateTime date)
{
    const std::time_t moment =
        IsNullDate(date) ? std::time(nullptr) : std::chrono::system_clock::to_time_t(TimePointFromDateTime(date));
    return static_cast<uint32_t>(DosDateFromTime(moment));
}

} // namespace

void TZipActionThread::Init()
{
    TActionThread::Init();
    zip_ = std::make_unique<TZipFile>();
    ZipName.clear();
    archiveError_.clear();
    added_ = saveTried_ = false;
}

void TZipActionThread::Execute()
{
    struct SayWhenNotSaved {
        TZipActionThread &action;
        ~SayWhenNotSaved()
        {
            // Aborted or failed after files were logged as added: they are in
            // no archive, and the log says so before the error that ends the
            // action.
            if (!action.added_ || action.saveTried_)
                return;
            try {
                action.Log(LogSuccess, "The archive " + action.ZipName + " was not saved");
            } catch (...) {
                // The error on its way out says enough.
            }
        }
    } sayWhenNotSaved{*this};
    TActionThread::Execute();
}

void TZipActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Zip)), false, false, false,
          FlagValue(values, "Append"), values.Values("Path"));
}

void TZipActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                             const TStringList &constants, bool deleteSource, int itemType,
                             bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder, bool append,
                             const std::string &path)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    ZipName = ExpandConstants(path, constants);
    if (ZipName.empty() || ZipName.back() == '/') {
        // ".zip" would land in whatever the current folder is: the data folder
        // under cron.
        archiveError_ = Translate("the zip file name is empty");
        return;
    }
    ZipName = WithZipExtension(ZipName);
    zip_->SpoolBeside(ZipName);
    if (!append || !FileExists(ZipName))
        return;
    // A file that is no archive (or a damaged one) is left alone: adding to
    // it would overwrite it with an archive of the new files only.
    try {
        if (!zip_->LoadFromFile(ZipName))
            archiveError_ = Translate("Not a valid zip file");
    } catch (const std::exception &e) {
        archiveError_ = e.what();
    }
}

void TZipActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                   const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    if (!archiveError_.empty())
        throw Exception(archiveError_);
    if (record)
        record->SetValue("ZipFile", ZipName);
    // A file that cannot be read ends the action: the archive is not written.
    zip_->AddFromFile(folder + name, subfolder, static_cast<uint32_t>(attr), DosDateOf(date));
    ReportFileResult(record, true, "Added", "add", folder + name + " to archive", "");
    added_ = true;
}

void TZipActionThread::AfterRun(bool success)
{
    if (!success) {
        SetStepState(SaveStep, StepSkipped);
        return;
    }
    SetStepState(SaveStep, StepRunning);
    const bool saved = RunGuarded(
        [&] {
            CheckAborted();
            saveArchive();
        },
        [&](const std::string &message) { FailSteps(SaveStep, SaveStep, SaveStep, message); },
        "Failed to save archive " + ZipName + " ");
    if (saved)
        SetStepState(SaveStep, StepDone);
}

void TZipActionThread::saveArchive()
{
    if (!archiveError_.empty())
        throw Exception(archiveError_);
    saveTried_ = true;
    zip_->SaveToFile(ZipName);
    if (!Standalone)
        AddNewFilePath(ZipName, "", &NewFiles);
    Log(LogSuccess, "Saved archive " + ZipName);
}

} // namespace qv
