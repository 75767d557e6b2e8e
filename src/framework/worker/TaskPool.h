#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// A fixed number of threads running posted tasks, first posted first
// started, as soon as a thread is free (see Post). A task runs with the file faults of the thread that posted it
// (platform/FileFaults.h), so tests reach work done on its behalf. Tasks must
// not throw. The destructor drops the tasks not yet started and waits for
// those under way.
class TTaskPool {
public:
    explicit TTaskPool(int threads);
    ~TTaskPool();
    TTaskPool(const TTaskPool &) = delete;
    TTaskPool &operator=(const TTaskPool &) = delete;

    // Queues a task. Idle threads are woken once a few tasks wait: whoever
    // waits for a task's end calls Kick first.
    void Post(std::function<void()> task);
    // Wakes the idle threads for every task still queued.
    void Kick();

private:
    static constexpr std::size_t WakeBatch = 8;
    void run();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    int idle_ = 0; // threads waiting for a task
    std::vector<std::thread> threads_;
};

} // namespace qv
