#pragma once

#include "platform/StringList.h"

#include <filesystem>
#include <string>

namespace qv {

class TItemKinds;

// The log-level prefixes of a run, indexed by level: only error lines carry one.
const TStringList &LevelNames();

// The job's log file: <data folder>/<KEY>.log.
std::filesystem::path GetLogFileName(const std::string &key);

// A job key names a record only when it is 16 capital letters; anything else
// (from a command line or a crontab) can name no record, and never a path.
bool IsValidJobKey(const std::string &key);

// One unattended link: runs the job stored under key with its stored constant
// defaults and no window, making its workers from kinds; records the start time
// and result in the job, and returns the key of the follow-up job (empty for
// none). A job that cannot be loaded, or that is already running in another
// process, ends the link quietly.
std::string RunJobUnattended(const std::string &key, const TItemKinds &kinds);

// Runs key and then each follow-up job its outcome selects.
void RunJobChain(std::string key, const TItemKinds &kinds);

} // namespace qv
