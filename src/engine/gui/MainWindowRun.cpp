// The main window's interactive run: one job under the progress window, with
// its constants reviewed first, then its follow-up job the same way.
#include "engine/gui/MainWindow.h"

#include "engine/JobRun.h"
#include "engine/JobThread.h"
#include "framework/gui/ExecuteWithProgress.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"
#include "platform/FileError.h"
#include "platform/RunLock.h"

#include <memory>
#include <optional>

namespace qv {

namespace {

void reportLockRefused(const TRunLock &lock, const std::string &key)
{
    if (lock.OpenError())
        Prompts().ShowErrorMessage(Translate("Cannot open the lock file ") + RunLockFile(key).string() + ": " +
                                   SystemErrorText(lock.OpenError()));
    else
        Prompts().ShowMessageDialog(Translate("The job is running already."), TMessageKind::Information, ButtonOk);
}

} // namespace

std::string TfrmQuorVixMain::RunJob(const std::string &key)
{
    TStringList fields;
    // Several selected jobs come as several keys, which name no job either.
    if (!IsValidJobKey(key) || !jobs_.LoadFields(fields, key)) {
        Prompts().ShowErrorMessage(Translate("Error reading job information"));
        return {};
    }
    TStringList constants;
    constants.SetText(jobs_.GetFieldValue("CustomConstants", fields));
    std::optional<std::string> keptConstants;
    if (constants.Count() > 0 && EditConstantValues) {
        bool store = true;
        if (!EditConstantValues(constants, store, true, "Run"))
            return {};
        if (store)
            keptConstants = constants.Text();
    }

    // Held until the run's work has ended, however it ends: a scheduled start
    // of the job meanwhile leaves it alone, as this run leaves a scheduled one
    // alone. The run releases it, not the window that stays open after.
    auto lock = std::make_unique<TRunLock>(RunLockFile(key));
    if (!lock->Acquired()) {
        reportLockRefused(*lock, key);
        return {};
    }
    TJobThread run;
    SetupJobRun(run, jobs_, key, fields, constants, kinds_, keptConstants);
    run.HeldLock = std::move(lock);
    TProgressOptions options;
    options.Steps = {"Sources", "Actions"};
    options.LevelPrefixes = &LevelNames();
    options.LogFile = run.Reporting.LogFile;
    options.LogMode = run.Reporting.LogMode;
    options.CloseOnSuccess = false;
    // The job's name is shown as it is: it is user data, never translated.
    XExecuteWithProgress(Translate("Running job ") + jobs_.GetFieldValue("Name", fields), run, options, this);
    RefreshJobs();
    return jobs_.GetFollowUpJob(run.Outcome(), fields);
}

} // namespace qv
