#pragma once

#include "platform/StringList.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv {

class TItemKinds;
class TJob;
class TJobThread;

// The log-level prefixes of a run, indexed by level: only error lines carry one.
const TStringList &LevelNames();

// The log mode of a job's LogLevel value: 2 (every line) when it is no number.
int LogModeOfLevel(const std::string &logLevel);

// The job's log file: <data folder>/<KEY>.log.
std::filesystem::path GetLogFileName(const std::string &key);

// A job key names a record only when it is 16 capital letters; anything else
// (from a command line or a crontab) can name no record, and never a path.
bool IsValidJobKey(const std::string &key);

// Sets run up from the job's record, fields, loaded under key: its sources and
// actions, log file, log mode, log clearing and level prefixes; constants are
// the run's custom-constant values and kinds the item kinds it can run. The
// run then saves its start date and result into the job's record as it is at
// the end (the job may have been edited, or deleted, while it ran), before its
// closing lines, so that a save that fails is logged in the run and kept in
// its RecordError. The unattended run and a run under the progress window
// share it; the follow-up job is then jobs.GetFollowUpJob(run.Outcome(), fields).
// newConstantDefaults, when given, is saved with the result as the job's
// CustomConstants: the values the user chose to keep before an interactive run.
void SetupJobRun(TJobThread &run, const TJob &jobs, const std::string &key, const TStringList &fields,
                 const TStringList &constants, const TItemKinds &kinds,
                 const std::optional<std::string> &newConstantDefaults = std::nullopt);

// The lock a run of the job holds: <data folder>/<KEY>.lock.
std::filesystem::path RunLockFile(const std::string &key);

// Takes a line of an unattended chain's report.
using TReportLineWriter = std::function<void(const std::string &line)>;

// What an unattended chain tells the process that ran it, and through the
// process's exit status cron and scripts: a line for each job that did not
// end cleanly, naming the job and what went wrong.
struct TChainReport {
    // Each line goes here as soon as it is known, never kept: a chain that
    // leads back to itself runs for good, and cron mails the lines as they come.
    TReportLineWriter WriteLine;
    // A job ended with a major error, a job record or lock could not be read,
    // a result or a log could not be written, the first key names no job, or
    // a signal stopped the chain.
    bool Failed = false;
    // An item logged an error line.
    bool ItemErrors = false;

    // 1 on a failure, else 2 after item errors, else 0.
    int ExitStatus() const;
};

// One unattended link: runs the job stored under key with its stored constant
// defaults and no window, making its workers from kinds; records the start time
// and result in the job, and returns the key of the follow-up job (empty for
// none). A job that is already running (in the window or another process)
// ends the link quietly; one that cannot be loaded ends it too, reported unless no record
// exists under key. How the run went is added to report; a result that cannot
// be saved does not change the follow-up job.
std::string RunJobUnattended(const std::string &key, const TItemKinds &kinds, TChainReport &report);

// Runs key and then each follow-up job its outcome selects, handing each line
// of the report to writeLine when the job it names ends. After a stop
// (RunStopSignal) no further job starts, and the report names the signal.
TChainReport RunJobChain(std::string key, const TItemKinds &kinds, TReportLineWriter writeLine);

} // namespace qv
