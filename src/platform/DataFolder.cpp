#include "platform/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace qv {

namespace {

const char *nonEmptyEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::filesystem::path homeFolder()
{
    if (const char *home = nonEmptyEnv("HOME"))
        return home;
    // cron and some service managers start programs without HOME.
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return pw->pw_dir;
    throw std::runtime_error("Cannot determine the data folder: HOME is not set");
}

std::filesystem::path chooseDataFolder()
{
    if (const char *explicitHome = nonEmptyEnv("QUORVIX_HOME"))
        return explicitHome;
    if (const char *xdg = nonEmptyEnv("XDG_DATA_HOME"))
        return std::filesystem::path(xdg) / "quorvix";
    return homeFolder() / ".local/share/quorvix";
}

// Each missing folder of the path is made for the user alone: the data
// folder holds the accounts' passwords and what the user's jobs do.
std::error_code createPrivately(const std::filesystem::path &folder)
{
    std::filesystem::path partial;
    for (const std::filesystem::path &part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
    }
    return {};
}

} // namespace

std::filesystem::path DataFolderPath()
{
    return chooseDataFolder();
}

std::filesystem::path DataFolder()
{
    std::filesystem::path folder = chooseDataFolder();
    const std::error_code ec = createPrivately(folder);
    if (ec || !std::filesystem::is_directory(folder))
        throw std::runtime_error("Cannot create the data folder " + folder.string() + ": " +
                                 (ec ? ec.message() : std::string("not a folder")));
    return folder;
}

} // namespace qv
