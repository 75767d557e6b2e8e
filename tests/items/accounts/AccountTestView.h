#pragma once

#include "items/ItemTestSupport.h"
#include "framework/worker/WorkerRunner.h"
#include "platform/net/NetTimeouts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace accounttest {

// What an account test showed: every state each row went through, in order.
// onState lets a test act (abort, say) as a row changes.
class StepHistory : public itemtest::RecordingView {
public:
    std::map<int, std::vector<int>> history;
    std::function<void(int step, qv::TStepState state)> onState;

    void SetStepState(int step, qv::TStepState state) override
    {
        RecordingView::SetStepState(step, state);
        history[step].push_back(state);
        if (onState)
            onState(step, state);
    }

    // The last state of rows 0 to count - 1; -1 for a row never set.
    std::vector<int> finalStates(int count) const
    {
        std::vector<int> result;
        for (int step = 0; step < count; ++step)
            result.push_back(states.contains(step) ? states.at(step) : -1);
        return result;
    }
};

// Aborts worker as soon as its testing row (1) starts, as the window's Abort
// button would while the connection is open.
template <typename Worker> void abortWhenTesting(StepHistory &view, Worker &worker)
{
    view.onState = [&worker](int step, qv::TStepState state) {
        if (step == 1 && state == qv::StepRunning)
            worker.Terminate();
    };
}

// What a connection aborted while testing shows: connected, the testing row
// failed with "Aborted", the connection closed as clean-up.
inline void expectClosedAfterAbort(StepHistory &view)
{
    using namespace qv;
    EXPECT_EQ(view.finalStates(3), (std::vector<int>{StepDone, StepFailed, StepCleanupDone}));
    EXPECT_EQ(view.history[2], (std::vector<int>{StepCleanupRunning, StepCleanupDone}));
    EXPECT_EQ(view.texts[1], "Aborted");
}

// Runs the test to its end under view, as the progress window would.
template <typename Worker> void runUnder(Worker &worker, StepHistory &view)
{
    worker.Reporting.Form = &view;
    worker.SetFinishPause([](std::chrono::milliseconds) {});
    worker.Execute();
}

// Runs worker on a thread of its own, as the progress window does, and aborts
// it from here after a moment: how long the test took to end after the abort.
template <typename Worker> std::chrono::steady_clock::duration abortWhileWaiting(Worker &worker, StepHistory &view)
{
    worker.Reporting.Form = &view;
    worker.SetFinishPause([](std::chrono::milliseconds) {});
    qv::TWorkerRunner runner(worker);
    runner.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto aborted = std::chrono::steady_clock::now();
    worker.Terminate();
    runner.WaitFor();
    return std::chrono::steady_clock::now() - aborted;
}

// Limits short enough that a dead server fails the test in seconds.
inline qv::NetTimeouts shortTimeouts()
{
    return {std::chrono::seconds(2), std::chrono::seconds(1), std::chrono::seconds(1)};
}

} // namespace accounttest
