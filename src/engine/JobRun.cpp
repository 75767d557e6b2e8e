#include "engine/JobRun.h"

#include "engine/Job.h"
#include "engine/JobThread.h"
#include "framework/values/TypedValue.h"
#include "platform/DataFolder.h"
#include "platform/Exception.h"
#include "platform/RunLock.h"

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

std::string RunJobUnattended(const std::string &key, const TItemKinds &kinds, std::string *saveError)
{
    if (!IsValidJobKey(key))
        return {};
    TJob jobs;
    TStringList fields;
    if (!jobs.LoadFields(fields, key))
        return {};
    // Taken only for a stored job, so that unknown keys leave no lock files behind.
    TRunLock lock(DataFolder() / (key + ".lock"));
    if (!lock.Acquired())
        return {};

    TStringList constants;
    constants.SetText(jobs.GetFieldValue("CustomConstants", fields));
    TJobThread run;
    SetupJobRun(run, jobs, key, fields, constants, kinds);
    // Nobody watches an unattended run, so its end needs no pause.
    run.SetFinishPause([](std::chrono::milliseconds) {});
    run.Execute();
    if (saveError)
        *saveError = run.RecordError;
    return jobs.GetFollowUpJob(run.Outcome(), fields);
}

void RunJobChain(std::string key, const TItemKinds &kinds)
{
    std::string errors;
    while (!key.empty()) {
        std::string saveError;
        key = RunJobUnattended(key, kinds, &saveError);
        if (!saveError.empty())
            errors += (errors.empty() ? "" : "\n") + saveError;
    }
    if (!errors.empty())
        throw Exception(errors);
}

} // namespace qv
