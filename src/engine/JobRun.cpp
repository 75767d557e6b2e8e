#include "engine/JobRun.h"

#include "engine/Job.h"
#include "engine/JobThread.h"
#include "framework/values/TypedValue.h"
#include "platform/DataFolder.h"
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

namespace {

int logModeOf(const std::string &logLevel)
{
    try {
        return XStrToInt(logLevel);
    } catch (const EConvertError &) {
        return 2;
    }
}

// Writes the run's start and result into the record as it is now: the job may
// have been edited, or deleted, while it ran.
void recordRunResult(TJob &jobs, const std::string &key, const std::string &startDate, const std::string &result)
{
    TStringList fields;
    if (!jobs.LoadFields(fields, key))
        return;
    jobs.SetField("LastExecutionDate", startDate, fields);
    jobs.SetField("LastExecutionResult", result, fields);
    jobs.SaveFields(fields, key);
}

} // namespace

std::string RunJobUnattended(const std::string &key, const TItemKinds &kinds)
{
    if (!IsValidJobKey(key))
        return {};
    TRunLock lock(DataFolder() / (key + ".lock"));
    if (!lock.Acquired())
        return {};

    TJob jobs;
    TStringList fields;
    if (!jobs.LoadFields(fields, key))
        return {};

    TStringList constants;
    constants.SetText(jobs.GetFieldValue("CustomConstants", fields));

    TJobThread run;
    run.Kinds = &kinds;
    run.Constants = &constants;
    run.LevelPrefixes = &LevelNames();
    run.LogFile = GetLogFileName(key).string();
    jobs.StringToList(jobs.GetFieldValue("Sources", fields), run.Sources);
    jobs.StringToList(jobs.GetFieldValue("Actions", fields), run.Actions);
    run.LogMode = logModeOf(jobs.GetFieldValue("LogLevel", fields));
    run.ClearLogAtStart = jobs.GetFieldValue("ClearLog", fields) == "1";
    // Nobody watches an unattended run, so its end needs no pause.
    run.SetFinishPause([](std::chrono::milliseconds) {});

    const std::string startDate = FloatToStrDot(Now());
    run.Execute();
    const std::string result = run.ErrorMessage.empty() ? "Success" : run.ErrorMessage;
    recordRunResult(jobs, key, startDate, result);

    TRunOutcome outcome;
    outcome.Terminated = run.Terminated();
    outcome.MajorError = run.MajorError;
    outcome.MinorError = run.MinorError;
    outcome.SourcesFound = run.SourcesFound;
    return jobs.GetFollowUpJob(outcome, fields);
}

void RunJobChain(std::string key, const TItemKinds &kinds)
{
    while (!key.empty())
        key = RunJobUnattended(key, kinds);
}

} // namespace qv
