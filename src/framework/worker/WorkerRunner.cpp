/*
 * Runs the worker's Execute on a thread of its own and keeps any exception's message under a mutex
 * for FatalError. The worker thread sets ended_ as its last step, so WaitFor on the main thread
 * can serve the worker's main-thread calls until that flag turns and only then join.
 */
#include "framework/worker/WorkerRunner.h"

#include "framework/worker/MainThreadCalls.h"
#include "framework/worker/ProgressThread.h"

#include <exception>

namespace qv {

TWorkerRunner::~TWorkerRunner()
{
    if (thread_.joinable()) {
        // Terminate comes first so the destructor waits for an aborted run, not a whole one.
        worker_.Terminate();
        WaitFor();
    }
}

void TWorkerRunner::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void TWorkerRunner::run()
{
    std::string error;
    try {
        worker_.Execute();
    } catch (const std::exception &e) {
        error = e.what();
    } catch (...) {
        error = "Unknown error";
    }
    if (!error.empty()) {
        {
            const std::lock_guard lock(errorMutex_);
            fatalError_ = error;
        }
        // Log or Finish may throw themselves; the thread must still reach ended_.
        try {
            worker_.Log(LogError, error);
            worker_.Finish();
        } catch (...) {
            // The message stays in FatalError(); nothing else can report it.
        }
    }
    ended_ = true;
}

void TWorkerRunner::WaitFor()
{
    // A thread cannot join itself; the worker calling WaitFor returns at once.
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    // The worker may be blocked on a call only the main thread serves, so joining straight away
    // could deadlock.
    if (OnMainThread())
        while (!ended_)
            ServeMainThreadCalls(std::chrono::milliseconds(10));
    thread_.join();
}

std::string TWorkerRunner::FatalError() const
{
    const std::lock_guard lock(errorMutex_);
    return fatalError_;
}

} // namespace qv
