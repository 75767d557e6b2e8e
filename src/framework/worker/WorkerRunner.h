#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace qv {

class TXProgressThread;

// Runs one worker's Execute on a thread of its own and owns that thread, so the
// thread never outlives the worker: declare the runner after the worker, and
// its destructor aborts the work and waits for it while the worker is whole.
//
// An exception that leaves Execute is logged at error level and the run is
// finished, so a window never waits for a run that is gone; FatalError keeps
// its message.
class TWorkerRunner {
public:
    explicit TWorkerRunner(TXProgressThread &worker) : worker_(worker) {}
    ~TWorkerRunner();
    TWorkerRunner(const TWorkerRunner &) = delete;
    TWorkerRunner &operator=(const TWorkerRunner &) = delete;

    // Starts the thread; a second call does nothing.
    void Start();
    // Waits for the thread to end (at once when none was started). On the
    // main thread it runs the calls the worker waits for meanwhile.
    void WaitFor();
    std::string FatalError() const;

private:
    void run();

    TXProgressThread &worker_;
    std::atomic<bool> ended_{false};
    mutable std::mutex errorMutex_;
    std::string fatalError_;
    std::thread thread_; // last: started after every other member exists
};

} // namespace qv
