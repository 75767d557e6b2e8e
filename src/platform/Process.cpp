#include "platform/Process.h"

#include "platform/FileError.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/syscall.h>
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

    // errorOutput: the descriptor the child gets as stderr; -1 keeps the program's.
    SpawnSetup(bool ownSession, int errorOutput)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (errorOutput >= 0)
            posix_spawn_file_actions_adddup2(&actions, errorOutput, STDERR_FILENO);
        // Open files, sockets and pipes of the program stay out of the child.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // The child starts with no blocked signals and default handlers, not
        // with what the program's threads use.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        // Its own session, and so its own group, so that an abort reaches
        // whatever the program started. It has no terminal then: a command
        // that asks the terminal (a password prompt) fails at once, where in
        // a group in the terminal's background it was stopped for good.
        if (ownSession)
            flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attributes, flags);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Starts args; the pid, or 0 with result.Error (and LastError) set.
pid_t spawn(const std::vector<std::string> &args, bool ownSession, ProcessResult &result, int errorOutput = -1)
{
    if (args.empty() || args.front().empty()) {
        result.Error = ENOENT;
        SetLastError(result.Error);
        return 0;
    }
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnSetup setup(ownSession, errorOutput);
    pid_t pid = 0;
    result.Error = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    if (result.Error != 0) {
        SetLastError(result.Error);
        return 0;
    }
    result.Started = true;
    return pid;
}

// Reaps pid into result.
void reap(pid_t pid, ProcessResult &result)
{
    int status = 0;
    if (const int error = waitFor(pid, status)) {
        result.Error = error;
        SetLastError(error);
        return;
    }
    result.ExitCode = exitCodeOf(status);
}

// A child that has ended, without reaping it: until it is reaped its pid, and
// so its process group's id, cannot be given to another process.
class ChildWatch {
public:
    explicit ChildWatch(pid_t pid) : pid_(pid)
    {
#ifdef SYS_pidfd_open
        fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    }
    ~ChildWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    ChildWatch(const ChildWatch &) = delete;
    ChildWatch &operator=(const ChildWatch &) = delete;

    // True as soon as the child has ended, false after timeout.
    bool Ended(std::chrono::milliseconds timeout) const
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                                       std::chrono::milliseconds(0));
            if (fd_ < 0) {
                // Kernels without process descriptors: look again shortly.
                if (endedNow())
                    return true;
                if (left.count() == 0)
                    return false;
                std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
                continue;
            }
            pollfd wanted{fd_, POLLIN, 0};
            const int ready = poll(&wanted, 1, static_cast<int>(left.count()));
            if (ready >= 0)
                return ready > 0;
            if (errno != EINTR)
                return endedNow();
        }
    }

private:
    bool endedNow() const
    {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    pid_t pid_;
    int fd_ = -1;
};

// The programs StartAbortableProcess waits for, each leading its process group.
struct RunningCommands {
    std::mutex mutex;
    std::set<pid_t> leaders;
};

RunningCommands &runningCommands()
{
    // Never destroyed: a signal's thread may use it while the program exits.
    static RunningCommands *const commands = new RunningCommands;
    return *commands;
}

// A file in the temporary folder that has no name, so nothing is left behind
// however the program ends; -1 when none can be made.
int unnamedTemporaryFile()
{
    std::error_code error;
    std::string folder = std::filesystem::temp_directory_path(error).string();
    if (error)
        folder = "/tmp";
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // File systems without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/quorvix-XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        unlink(name.c_str());
    return named;
}

// The last size bytes of fd's file (all of it when shorter).
std::string fileTail(int fd, off_t size)
{
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end <= 0)
        return {};
    const off_t start = std::max<off_t>(0, end - size);
    std::string text(static_cast<size_t>(end - start), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = pread(fd, text.data() + got, text.size() - got, start + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

} // namespace

ProcessResult StartProcess(const std::vector<std::string> &args, bool wait)
{
    ProcessResult result;
    const pid_t pid = spawn(args, false, result);
    if (!result.Started)
        return result;
    if (!wait) {
        result.ExitCode = StillActiveExitCode;
        std::thread([pid] {
            int status;
            waitFor(pid, status);
        }).detach();
        return result;
    }
    reap(pid, result);
    return result;
}

ProcessResult StartAbortableProcess(const std::vector<std::string> &args, const std::function<bool()> &aborted,
                                    std::chrono::milliseconds killAfter)
{
    ProcessResult result;
    RunningCommands &running = runningCommands();
    pid_t pid = 0;
    {
        // Started and listed in one step, so that KillRunningCommands sees
        // every program that runs.
        const std::lock_guard lock(running.mutex);
        pid = spawn(args, true, result);
        if (!result.Started)
            return result;
        running.leaders.insert(pid);
    }
    const ChildWatch child(pid);
    while (!child.Ended(std::chrono::milliseconds(100))) {
        if (!aborted())
            continue;
        result.Aborted = true;
        kill(-pid, SIGTERM);
        child.Ended(killAfter);
        // Also the group's members that outlived the program or ignore SIGTERM;
        // the unreaped program keeps the group's id from being reused.
        kill(-pid, SIGKILL);
        break;
    }
    {
        // Before the reap, which frees the group's id for another process.
        const std::lock_guard lock(running.mutex);
        running.leaders.erase(pid);
    }
    reap(pid, result);
    return result;
}

void KillRunningCommands()
{
    RunningCommands &running = runningCommands();
    // Held for good: the program ends next, and meanwhile no command starts,
    // and none that ended lets its run go on to end the program otherwise.
    std::unique_lock lock(running.mutex);
    lock.release();
    for (const pid_t leader : running.leaders)
        kill(-leader, SIGKILL);
    // SIGKILL cannot be caught, but takes effect when the process next runs;
    // a program stuck in the kernel is not waited for long.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    for (const pid_t leader : running.leaders) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        ChildWatch(leader).Ended(std::max(left, std::chrono::milliseconds(0)));
    }
}

ProcessResult StartWatchedProcess(const std::vector<std::string> &args, ProcessEnded ended)
{
    ProcessResult result;
    const int errorOutput = unnamedTemporaryFile();
    const pid_t pid = spawn(args, false, result, errorOutput);
    if (!result.Started) {
        if (errorOutput >= 0)
            close(errorOutput);
        return result;
    }
    result.ExitCode = StillActiveExitCode;
    std::thread([pid, errorOutput, ended = std::move(ended)] {
        ProcessResult end;
        end.Started = true;
        reap(pid, end);
        std::string text;
        if (errorOutput >= 0) {
            text = fileTail(errorOutput, 64 * 1024);
            close(errorOutput);
        }
        ended(end, text);
    }).detach();
    return result;
}

} // namespace qv
