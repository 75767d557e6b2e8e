#include "engine/JobRun.h"

#include "engine/Job.h"
#include "engine/JobThread.h"
#include "engine/RunStop.h"
#include "framework/files/LogFile.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "platform/DataFolder.h"
#include "platform/FileError.h"
#include "platform/Registry.h"
#include "platform/RunLock.h"
#include "platform/StopSignals.h"

#include <algorithm>

namespace qv {

const TStringList &LevelNames()
{
    static const TStringList names{"Started", "", "ERROR!", "Started", "", "ERROR!"};
    return names;
}

std::filesystem::path GetLogFileName(const std::string &key)
{
    return DataFolder() / (key + ".log");
}

bool IsValidJobKey(const std::string &key)
{
    return key.size() == 16 && std::all_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

int LogModeOfLevel(const std::string &logLevel)
{
    try {
        return XStrToInt(logLevel);
    } catch (const EConvertError &) {
        return 2;
    }
}

namespace {

// Writes the run's start and result into the job's record as it is now: the
// job may have been edited, or deleted, while it ran.
void saveRunResult(const std::string &key, const TJobThread &run, const std::optional<std::string> &constants)
{
    TJob jobs;
    TStringList current;
    if (!jobs.LoadFields(current, key))
        return;
    jobs.SetField("LastExecutionDate", FloatToStrDot(run.StartDate), current);
    jobs.SetField("LastExecutionResult", run.Result(), current);
    if (constants)
        jobs.SetField("CustomConstants", *constants, current);
    jobs.SaveFields(current, key);
}

} // namespace

void SetupJobRun(TJobThread &run, const TJob &jobs, const std::string &key, const TStringList &fields,
                 const TStringList &constants, const TItemKinds &kinds,
                 const std::optional<std::string> &newConstantDefaults)
{
    run.Kinds = &kinds;
    run.Constants = constants;
    run.Reporting.LevelPrefixes = &LevelNames();
    run.Reporting.LogFile = GetLogFileName(key).string();
    // Held open for the run: a detailed log writes a line per file.
    run.Reporting.OpenLog = std::make_shared<LogFileAppender>(run.Reporting.LogFile);
    run.Reporting.LogMode = LogModeOfLevel(jobs.GetFieldValue("LogLevel", fields));
    jobs.StringToList(jobs.GetFieldValue("Sources", fields), run.Sources);
    jobs.StringToList(jobs.GetFieldValue("Actions", fields), run.Actions);
    run.ClearLogAtStart = jobs.GetFieldValue("ClearLog", fields) == "1";
    run.RecordResult = [key, newConstantDefaults](const TJobThread &ended) {
        saveRunResult(key, ended, newConstantDefaults);
    };
}

int TChainReport::ExitStatus() const
{
    return Failed ? 1 : ItemErrors ? 2 : 0;
}

std::filesystem::path RunLockFile(const std::string &key)
{
    return DataFolder() / (key + ".lock");
}

namespace {

bool recordExists(const std::string &key)
{
    return IsValidJobKey(key) && Registry::CurrentUser()->KeyExists(std::string(TJob::CollectionKey) + "\\" + key);
}

// Looks without creating the data folder or its hive: a mistyped key, or a
// data folder that moved, must not leave an empty one behind.
bool storedJobExists(const std::string &key)
{
    return IsValidJobKey(key) && std::filesystem::exists(DataFolderPath() / "registry.db") && recordExists(key);
}

// The job as a line on stderr names it.
std::string jobText(const std::string &key, const std::string &name)
{
    return Translate("Job") + " \"" + name + "\" (" + key + ")";
}

// Names and messages hold user data, which reaches a terminal only with its
// control characters escaped.
void addLine(TChainReport &report, const std::string &line)
{
    if (report.WriteLine)
        report.WriteLine(EscapeControlCharacters(line));
}

void fail(TChainReport &report, const std::string &line)
{
    report.Failed = true;
    addLine(report, line);
}

std::string unreadable(const std::string &key)
{
    return Translate("Job") + " " + key + ": " + Translate("its record cannot be read");
}

// Loads the job's record; false, with a line when a record exists, when it
// cannot be loaded.
bool loadJob(TJob &jobs, const std::string &key, TStringList &fields, TChainReport &report)
{
    if (!IsValidJobKey(key))
        return false;
    try {
        if (jobs.LoadFields(fields, key))
            return true;
        if (recordExists(key))
            fail(report, unreadable(key));
    } catch (const std::exception &e) {
        fail(report, unreadable(key) + ": " + e.what());
    }
    return false;
}

void reportRun(const TJobThread &run, const std::string &job, TChainReport &report)
{
    // Only a stop signal aborts an unattended run; its "Aborted" says less.
    if (const int signal = RunStopSignal(); signal != 0 && run.Aborted)
        fail(report, job + ": " + Translate("the run was stopped by") + " " + SignalName(signal));
    else if (run.MajorError)
        fail(report, job + ": " + Translate("the run failed") + ": " + run.ErrorMessage);
    if (!run.RecordError.empty())
        fail(report, job + ": " + run.RecordError);
    if (const std::string error = run.Reporting.OpenLog->Error(); !error.empty())
        fail(report, job + ": " + Translate("its log could not be written") + " (" + run.Reporting.LogFile +
                         "): " + error);
    if (run.MinorError && !run.MajorError) {
        report.ItemErrors = true;
        addLine(report, job + ": " + Translate("an item logged an error, see") + " " + run.Reporting.LogFile);
    }
}

} // namespace

std::string RunJobUnattended(const std::string &key, const TItemKinds &kinds, TChainReport &report)
{
    TJob jobs;
    TStringList fields;
    if (!loadJob(jobs, key, fields, report))
        return {};
    const std::string job = jobText(key, jobs.GetFieldValue("Name", fields));
    // Taken only for a stored job, so that unknown keys leave no lock files behind.
    TRunLock lock(RunLockFile(key));
    if (lock.OpenError())
        fail(report, job + ": " + Translate("its lock file cannot be opened") + " (" + RunLockFile(key).string() +
                         "): " + SystemErrorText(lock.OpenError()));
    if (!lock.Acquired())
        return {};

    TStringList constants;
    constants.SetText(jobs.GetFieldValue("CustomConstants", fields));
    TJobThread run;
    SetupJobRun(run, jobs, key, fields, constants, kinds);
    // Nobody watches an unattended run, so its end needs no pause.
    run.SetFinishPause([](std::chrono::milliseconds) {});
    run.Execute();
    reportRun(run, job, report);
    TRunOutcome outcome = run.Outcome();
    // A stop that came after the run's last abort check left its result
    // standing; the follow-up job that result chooses is the chain's to
    // refuse, with its own line.
    outcome.Terminated = run.Aborted;
    return jobs.GetFollowUpJob(outcome, fields);
}

TChainReport RunJobChain(std::string key, const TItemKinds &kinds, TReportLineWriter writeLine)
{
    TChainReport report;
    report.WriteLine = std::move(writeLine);
    // Only the key the process was given counts as unknown: a follow-up job
    // deleted since it was chosen ends the chain quietly.
    try {
        if (!storedJobExists(key)) {
            fail(report, Translate("Job") + " " + key + ": " + Translate("no job is stored under this key in") + " " +
                             DataFolderPath().string());
            return report;
        }
    } catch (const std::exception &e) {
        fail(report, unreadable(key) + ": " + e.what());
        return report;
    }
    while (!key.empty()) {
        // A stop between two jobs starts no follow-up job.
        if (const int signal = RunStopSignal()) {
            fail(report, Translate("Job") + " " + key + ": " + Translate("not started, the program was stopped by") +
                             " " + SignalName(signal));
            break;
        }
        key = RunJobUnattended(key, kinds, report);
    }
    return report;
}

} // namespace qv
