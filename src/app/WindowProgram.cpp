/*
 * Finds the window program next to this executable through /proc/self/exe and replaces the process
 * with it by execv, keeping argv.
 */
#include "app/WindowProgram.h"

#include "platform/FileError.h"
#include "platform/TaskCommand.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qv {

namespace {

[[noreturn]] void cannotStart(const std::string &file, const std::string &reason)
{
    throw Exception("Cannot start the window program " + file + ": " + reason);
}

std::string windowProgramFile()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        cannotStart(WindowProgramName, error.message());
    return (self.parent_path() / WindowProgramName).string();
}

} // namespace

void StartWindowProgram(char **argv)
{
    const std::string file = windowProgramFile();
    execv(file.c_str(), argv);
    // execv returns only on failure, so errno still holds its reason here.
    cannotStart(file, SystemErrorText(errno));
}

} // namespace qv
