#pragma once

#include <filesystem>
#include <vector>

namespace qv {

// Where cron daemons write their process number.
std::vector<std::filesystem::path> CronPidFiles();

// Whether a cron daemon is running: a process named cron or crond, of any
// user, as the process folder procFolder shows it, or the live process one of
// pidFiles names. A /proc mounted with hidepid shows no other user's
// processes, but the pid file and kill(pid, 0) still tell. Where packages do
// not start services (containers, minimal installs) cron may be installed and
// never run, and a saved schedule would then start nothing.
bool CronDaemonRunning(const std::filesystem::path &procFolder = "/proc",
                       const std::vector<std::filesystem::path> &pidFiles = CronPidFiles());

} // namespace qv
