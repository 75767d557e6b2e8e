#include "platform/StopSignals.h"

#include "platform/Process.h"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace qv {

namespace {

int waitForSignal(const sigset_t &set)
{
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

} // namespace

void WatchStopSignals(std::initializer_list<int> watched, std::function<void(int)> onFirst)
{
    sigset_t set;
    sigemptyset(&set);
    bool any = false;
    for (const int signal : watched) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaddset(&set, signal);
        any = true;
    }
    if (!any)
        return;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, onFirst = std::move(onFirst)] {
        const int first = waitForSignal(set);
        // onFirst may wait for a run to end; meanwhile a second signal must
        // still be heard.
        std::thread([onFirst, first] { onFirst(first); }).detach();
        const int second = waitForSignal(set);
        // The commands a run started end first: a job's lock goes with the
        // program, and a new run of the job must not find the old one's
        // command still at work.
        KillRunningCommands();
        EndBySignal(second);
    }).detach();
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

void EndBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Only when the signal's default action does not end a process.
    _exit(128 + signal);
}

} // namespace qv
