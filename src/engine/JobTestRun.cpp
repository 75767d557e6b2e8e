#include "engine/JobTestRun.h"

#include "engine/Job.h"
#include "engine/JobRun.h"
#include "engine/JobThread.h"
#include "framework/text/Translation.h"

namespace qv {

namespace {

// The outcome that decides the follow-up job, in the order the run tests them.
const char *decidingReason(const TRunOutcome &outcome)
{
    if (outcome.MajorError)
        return "a major error during execution";
    if (outcome.MinorError)
        return "minor errors during execution";
    if (outcome.SourcesFound)
        return "a successful execution with at least one source found";
    return "a successful execution with no sources found";
}

} // namespace

void SetupJobTestRun(TJobThread &run, const TJob &jobs, const TStringList &fields, const TStringList &constants,
                     const TItemKinds &kinds)
{
    run.Kinds = &kinds;
    run.Constants = constants;
    run.Reporting.LevelPrefixes = &LevelNames();
    run.Reporting.LogFile.clear();
    run.Reporting.LogMode = LogModeOfLevel(jobs.GetFieldValue("LogLevel", fields));
    jobs.StringToList(jobs.GetFieldValue("Sources", fields), run.Sources);
    jobs.StringToList(jobs.GetFieldValue("Actions", fields), run.Actions);
    run.ClearLogAtStart = jobs.GetFieldValue("ClearLog", fields) == "1";
}

std::string JobTestFollowUpText(TJob &jobs, const TRunOutcome &outcome, const TStringList &fields)
{
    const std::string key = jobs.GetFollowUpJob(outcome, fields);
    if (key.empty())
        return {};
    const std::string name = jobs.GetJobName(key);
    if (name.empty())
        return {};
    // Filled after the translation, one "%s" after the other, so that the
    // job's name (user data) is neither translated nor searched for "%s".
    std::string text = Translate("Due to %s, job [%s] would now be run");
    std::string::size_type at = 0;
    for (const std::string &arg : {Translate(decidingReason(outcome)), name}) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, arg);
        at += arg.size();
    }
    return text;
}

} // namespace qv
