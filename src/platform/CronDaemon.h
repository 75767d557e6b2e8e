#pragma once

#include <filesystem>

namespace qv {

// Whether a cron daemon (a process named cron or crond, of any user) is
// running, as the process folder procFolder shows it. Where packages do not
// start services (containers, minimal installs) cron may be installed and
// never run, and a saved schedule would then start nothing.
bool CronDaemonRunning(const std::filesystem::path &procFolder = "/proc");

} // namespace qv
