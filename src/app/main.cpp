// The command-line program: a parameter runs without any window (removing
// every job's scheduled task, or running a job and its follow-up chain),
// which is how the scheduler starts it. It links no window library, so a
// job's start costs little; without a parameter it becomes the window program.
#include "app/CommandLineHelp.h"
#include "app/PlatformChecks.h"
#include "app/WindowProgram.h"
#include "engine/JobRun.h"
#include "engine/ProgramLanguage.h"
#include "engine/RunStop.h"
#include "engine/Unschedule.h"
#include "items/ItemKindTable.h"
#include "platform/CrontabTaskScheduler.h"
#include "platform/StandardStreams.h"
#include "platform/StopSignals.h"

#include <QString>

#include <csignal>
#include <exception>
#include <iostream>

namespace {

// A table that cannot be read or written is reported (by main) and left as
// it was: a task left behind would run its job for good.
void unscheduleAllTasks()
{
    qv::TCrontabTaskScheduler scheduler;
    qv::UnscheduleAllTasks(scheduler);
}

// Cron mails what a job writes to its user: a line for each job that did not
// end cleanly, and the status tells scripts how it went.
int runJobChain(const std::string &key)
{
    // Before any other thread starts: the signals are then blocked in each.
    // The run stopped by a signal is recorded as aborted and the process
    // ends with status 1 and its line; a second signal ends it at once.
    qv::WatchStopSignals({SIGTERM, SIGINT, SIGHUP}, [](int signal) { qv::StopRuns(signal); });
    qv::TItemKinds kinds;
    qv::AddItemKinds(kinds);
    // Each line as its job ends: a chain that leads back to itself never ends.
    const qv::TChainReport report =
        qv::RunJobChain(key, kinds, [](const std::string &line) { std::cerr << line + '\n' << std::flush; });
    return report.ExitStatus();
}

int runCommandLine(const std::string &parameter)
{
    const std::string p = QString::fromUtf8(parameter.c_str()).toUpper().toStdString();
    if (p == "UNSCHEDULEALLTASKS") {
        unscheduleAllTasks();
        return 0;
    }
    return runJobChain(p);
}

// A job key is letters only, so a parameter with a leading "-" is an option.
int runOption(const std::string &option)
{
    if (option == "--help") {
        std::cout << qv::CommandLineHelp();
        return 0;
    }
    if (option == "--version") {
        std::cout << qv::ProgramNameAndVersion() << '\n';
        return 0;
    }
    std::cerr << qv::CommandLineHelp();
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qv::OpenMissingStandardStreams();
    // Past a file size limit (ulimit -f, a service's limit) a write then fails
    // with EFBIG and takes the way of a full disk, logged and recorded,
    // instead of the signal ending the program with nothing said.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        // The window program makes the platform checks itself.
        if (argc < 2)
            qv::StartWindowProgram(argv);
        // Only the first parameter counts.
        const std::string parameter = argv[1];
        if (parameter.starts_with('-'))
            return runOption(parameter);
        qv::CheckPlatform();
        qv::SetupProgramLanguage();
        return runCommandLine(parameter);
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
