#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

// The cores this process may run on (taskset and cpusets included).
size_t UsableCores();

// How many queued tasks may each keep a file open: a quarter of the files
// this process may open (at least two), so that however many cores there are
// the tasks never run out of them.
size_t FilesForQueuedTasks();

// A few threads that run the archive's compression and extraction tasks, by
// default one per usable core at the moment they are made. With fewer than two
// there are no threads: a task runs at once, in the caller.
class ZipWorkers {
public:
    explicit ZipWorkers(size_t threads = UsableCores());
    ~ZipWorkers(); // waits for the tasks already queued
    ZipWorkers(const ZipWorkers &) = delete;
    ZipWorkers &operator=(const ZipWorkers &) = delete;

    size_t Threads() const { return threads_.size(); }

    template <typename F> auto Submit(F &&task) -> std::future<decltype(task())>
    {
        using Result = decltype(task());
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(task));
        std::future<Result> result = packaged->get_future();
        if (threads_.empty())
            (*packaged)();
        else
            Enqueue([packaged] { (*packaged)(); });
        return result;
    }

private:
    void Enqueue(std::function<void()> task);
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace qv
