#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Splits a command line into arguments: blanks (spaces, tabs) separate,
// "..." and '...' group (the quotes are removed, and quoted and plain parts
// that touch form one argument), nothing else is interpreted. An unclosed
// quote runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The exit code reported for a process that was not waited for.
constexpr uint32_t StillActiveExitCode = 259;

struct ProcessResult {
    bool Started = false;
    int Error = 0;          // errno when it could not be started
    uint32_t ExitCode = 0;  // exit status; 128 + signal number when killed; 259 when not waited for
    bool Aborted = false;   // ended by the caller's abort
};

// Starts args[0] (looked up in PATH unless it holds a "/") with the
// arguments exactly as given: no shell, stdin from /dev/null, no descriptors
// but 0-2 inherited, the caller's environment and current folder. With
// wait, blocks until it ends; otherwise it is reaped in the background. A
// failure to start is recorded as the thread's LastError.
ProcessResult StartProcess(const std::vector<std::string> &args, bool wait);

// Starts args[0] as StartProcess does, in a session (and so a process group)
// of its own without a controlling terminal, and waits for it while asking
// aborted every 100 ms. Once aborted answers true the group gets SIGTERM
// and, when the program has ended or killAfter has passed, SIGKILL for
// whatever is left of it; the program is reaped and the result is marked
// Aborted.
ProcessResult StartAbortableProcess(const std::vector<std::string> &args, const std::function<bool()> &aborted,
                                    std::chrono::milliseconds killAfter = std::chrono::seconds(3));

// For a program that is ending at once (a second stop signal): ends the
// process group of every program StartAbortableProcess is waiting for with
// SIGKILL, and waits a moment for each program to have ended, so that nothing
// the program started outlives it (and the job locks it holds). From then on
// StartAbortableProcess neither starts a program nor returns: the caller
// ends the program.
void KillRunningCommands();

// Called once a watched process has ended, on a thread of its own: its exit
// status and the end (at most 64 KiB) of what it wrote on stderr.
using ProcessEnded = std::function<void(const ProcessResult &result, const std::string &errorOutput)>;

// Starts args[0] as StartProcess does without waiting, but with stderr going
// to an unnamed temporary file, and calls ended once it has ended. The file
// is read when the program ends, not when the last writer closes it: what the
// program starts (a viewer) inherits it and may keep it open for as long as
// it runs. When it cannot be started, the result says why and ended is not
// called.
ProcessResult StartWatchedProcess(const std::vector<std::string> &args, ProcessEnded ended);

} // namespace qv
