#include "platform/CronDaemon.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace qv {

namespace {

bool isCronName(const std::string &name)
{
    return name == "cron" || name == "crond";
}

bool isProcessNumber(const std::string &text)
{
    return !text.empty() && text.front() != '0' && text.size() < 10 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// The name the process folder gives the process; none when it shows none (the
// process is gone, or hidden from this user).
std::optional<std::string> processName(const std::filesystem::path &procFolder, const std::string &pid)
{
    std::ifstream comm(procFolder / pid / "comm");
    std::string name;
    if (!std::getline(comm, name))
        return std::nullopt;
    return name;
}

bool cronInProcessFolder(const std::filesystem::path &procFolder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(procFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (!isProcessNumber(pid))
            continue;
        if (const std::optional<std::string> name = processName(procFolder, pid); name && isCronName(*name))
            return true;
    }
    return false;
}

// The pid file names a process that lives. A process of another user answers
// kill(pid, 0) with EPERM; one whose name can be read must be cron, as a pid
// file left behind may name a process that got the number later.
bool cronInPidFile(const std::filesystem::path &procFolder, const std::filesystem::path &pidFile)
{
    std::ifstream file(pidFile);
    std::string pid;
    if (!(file >> pid) || !isProcessNumber(pid))
        return false;
    if (kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno != EPERM)
        return false;
    const std::optional<std::string> name = processName(procFolder, pid);
    return !name || isCronName(*name);
}

} // namespace

std::vector<std::filesystem::path> CronPidFiles()
{
    return {"/run/crond.pid", "/var/run/crond.pid"};
}

bool CronDaemonRunning(const std::filesystem::path &procFolder, const std::vector<std::filesystem::path> &pidFiles)
{
    if (cronInProcessFolder(procFolder))
        return true;
    for (const std::filesystem::path &pidFile : pidFiles)
        if (cronInPidFile(procFolder, pidFile))
            return true;
    return false;
}

} // namespace qv
