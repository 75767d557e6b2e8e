#include "platform/CronDaemon.h"

#include <fstream>
#include <string>
#include <system_error>

namespace qv {

bool CronDaemonRunning(const std::filesystem::path &procFolder)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(procFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends meanwhile leaves no file to read.
        std::ifstream comm(it->path() / "comm");
        std::string name;
        if (std::getline(comm, name) && (name == "cron" || name == "crond"))
            return true;
    }
    return false;
}

} // namespace qv
