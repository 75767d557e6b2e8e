// The command-line program: a parameter runs without any window (removing
// every job's scheduled task, or running a job and its follow-up chain),
// which is how the scheduler starts it. It links no window library, so a
// job's start costs little; without a parameter it becomes the window program.
#include "app/PlatformChecks.h"
#include "app/WindowProgram.h"
#include "engine/JobRun.h"
#include "engine/ProgramLanguage.h"
#include "engine/Unschedule.h"
#include "items/ItemKindTable.h"
#include "platform/CrontabTaskScheduler.h"

#include <QString>

#include <exception>
#include <iostream>
#include <memory>

namespace {

// Without a scheduler (not even a data folder for its lock) nothing happens,
// and nothing is reported.
void unscheduleAllTasks()
{
    std::unique_ptr<qv::TaskScheduler> scheduler;
    try {
        scheduler = std::make_unique<qv::TCrontabTaskScheduler>();
    } catch (const std::exception &) {
        return;
    }
    qv::UnscheduleAllTasks(*scheduler);
}

int runCommandLine(const std::string &parameter)
{
    const std::string p = QString::fromUtf8(parameter.c_str()).toUpper().toStdString();
    if (p == "UNSCHEDULEALLTASKS") {
        unscheduleAllTasks();
        return 0;
    }
    qv::TItemKinds kinds;
    qv::AddItemKinds(kinds);
    qv::RunJobChain(p, kinds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        // The window program makes the platform checks itself.
        if (argc < 2)
            qv::StartWindowProgram(argv);
        qv::CheckPlatform();
        qv::SetupProgramLanguage();
        // Only the first parameter counts.
        return runCommandLine(argv[1]);
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
