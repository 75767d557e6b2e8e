#include "engine/RunStop.h"

#include "framework/worker/ProgressThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qv {

namespace {

struct RunsInProgress {
    std::mutex mutex;
    std::condition_variable ended;
    // The runs a stop still aborts.
    std::vector<TXProgressThread *> stoppable;
    // Those and the settled runs still recording their end.
    int inProgress = 0;
    std::atomic<int> signal{0};
};

RunsInProgress &runsInProgress()
{
    // Never destroyed: a signal's thread may still use it while the program exits.
    static RunsInProgress *const runs = new RunsInProgress;
    return *runs;
}

} // namespace

TStoppableRun::TStoppableRun(TXProgressThread &run) : run_(run)
{
    RunsInProgress &all = runsInProgress();
    const std::lock_guard lock(all.mutex);
    all.stoppable.push_back(&run_);
    ++all.inProgress;
    // A stop that came just before the run began still ends it.
    if (all.signal != 0)
        run_.Terminate();
}

TStoppableRun::~TStoppableRun()
{
    RunsInProgress &all = runsInProgress();
    {
        const std::lock_guard lock(all.mutex);
        std::erase(all.stoppable, &run_);
        --all.inProgress;
    }
    all.ended.notify_all();
}

void TStoppableRun::Settle()
{
    RunsInProgress &all = runsInProgress();
    const std::lock_guard lock(all.mutex);
    std::erase(all.stoppable, &run_);
}

void StopRuns(int signal)
{
    RunsInProgress &all = runsInProgress();
    const std::lock_guard lock(all.mutex);
    int none = 0;
    all.signal.compare_exchange_strong(none, signal);
    for (TXProgressThread *run : all.stoppable)
        run->Terminate();
}

int RunStopSignal()
{
    return runsInProgress().signal;
}

void WaitForRunsToEnd()
{
    RunsInProgress &all = runsInProgress();
    std::unique_lock lock(all.mutex);
    all.ended.wait(lock, [&] { return all.inProgress == 0; });
}

void StopRunsThenEnd(int signal, const std::function<void(int)> &end)
{
    StopRuns(signal);
    WaitForRunsToEnd();
    end(signal);
}

void ForgetRunStop()
{
    runsInProgress().signal = 0;
}

} // namespace qv
