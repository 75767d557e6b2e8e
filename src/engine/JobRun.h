#pragma once

#include "platform/StringList.h"

#include <filesystem>
#include <string>

namespace qv {

class TItemKinds;
class TJob;
class TJobThread;

// The log-level prefixes of a run, indexed by level: only error lines carry one.
const TStringList &LevelNames();

// The job's log file: <data folder>/<KEY>.log.
std::filesystem::path GetLogFileName(const std::string &key);

// A job key names a record only when it is 16 capital letters; anything else
// (from a command line or a crontab) can name no record, and never a path.
bool IsValidJobKey(const std::string &key);

// Sets run up from the job's record, fields, loaded under key: its sources and
// actions, log file, log mode, log clearing and level prefixes; constants are
// the run's custom-constant values and kinds the item kinds it can run. The
// unattended run and a run under the progress window share it.
void SetupJobRun(TJobThread &run, const TJob &jobs, const std::string &key, const TStringList &fields,
                 const TStringList &constants, const TItemKinds &kinds);

// After the run: writes its start date and result into the job's record as it
// is now (the job may have been edited, or deleted, while it ran), and returns
// the key of the follow-up job that fields choose for its outcome (empty: none).
std::string CompleteJobRun(TJob &jobs, const std::string &key, const TStringList &fields, const TJobThread &run);

// One unattended link: runs the job stored under key with its stored constant
// defaults and no window, making its workers from kinds; records the start time
// and result in the job, and returns the key of the follow-up job (empty for
// none). A job that cannot be loaded, or that is already running in another
// process, ends the link quietly.
std::string RunJobUnattended(const std::string &key, const TItemKinds &kinds);

// Runs key and then each follow-up job its outcome selects.
void RunJobChain(std::string key, const TItemKinds &kinds);

} // namespace qv
