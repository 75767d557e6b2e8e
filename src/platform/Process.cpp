#include "platform/Process.h"

#include "platform/FileError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace qv {

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    char quote = 0;
    for (const char c : commandLine) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == ' ' || c == '\t') {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"' || c == '\'')
                quote = c;
            else
                current += c;
        }
    }
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

namespace {

uint32_t exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<uint32_t>(WEXITSTATUS(status));
    return 128u + static_cast<uint32_t>(WTERMSIG(status));
}

int waitFor(pid_t pid, int &status)
{
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // Open files, sockets and pipes of the program stay out of the child.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // The child starts with no blocked signals and default handlers, not
        // with what the program's threads use.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

ProcessResult StartProcess(const std::vector<std::string> &args, bool wait)
{
    ProcessResult result;
    if (args.empty() || args.front().empty()) {
        result.Error = ENOENT;
        SetLastError(result.Error);
        return result;
    }
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    pid_t pid = 0;
    result.Error = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (result.Error != 0) {
        SetLastError(result.Error);
        return result;
    }
    result.Started = true;
    if (!wait) {
        result.ExitCode = StillActiveExitCode;
        std::thread([pid] {
            int status;
            waitFor(pid, status);
        }).detach();
        return result;
    }
    int status = 0;
    if (const int error = waitFor(pid, status)) {
        result.Error = error;
        SetLastError(error);
        return result;
    }
    result.ExitCode = exitCodeOf(status);
    return result;
}

} // namespace qv
