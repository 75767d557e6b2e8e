/*
 * Runs archive tasks on a fixed set of threads that share one queue, guarded by mutex_ and
 * signalled through wake_. Enqueue wraps each task so it runs under the file faults of the thread
 * that queued it, and Run takes tasks until stopping_ is set and the queue is empty, so the
 * destructor lets queued tasks finish before joining.
 */
#include "framework/zip/ZipWorkers.h"

#include "platform/FileFaults.h"

#include <cstdint>
#include <sched.h>
#include <sys/resource.h>

namespace qv {

size_t UsableCores()
{
    cpu_set_t set;
    // Counts the CPUs in this process's affinity mask; if that call fails, hardware_concurrency is
    // used, at least 1 because it may report 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

size_t FilesForQueuedTasks()
{
    rlimit files{};
    // No limit, or no answer, leaves the count unbounded; e.g. a limit of 1024 files allows 256
    // tasks.
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    return std::max<size_t>(2, static_cast<size_t>(files.rlim_cur) / 4);
}

ZipWorkers::ZipWorkers(size_t threads)
{
    // With fewer than two threads none are started, and Submit then runs each task at once in the
    // caller.
    if (threads < 2)
        return;
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

ZipWorkers::~ZipWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void ZipWorkers::Enqueue(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        // A test's faults reach the work done on its behalf.
        tasks_.push_back([faults = CurrentFileFaults(), task = std::move(task)] {
            const ScopedFileFaults inherited(faults);
            task();
        });
    }
    wake_.notify_one();
}

void ZipWorkers::Run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // The queue is only empty here once stopping_ is set, so a thread exits only after
            // every queued task has been taken.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task(); // a packaged task: its exception goes to its future
    }
}

} // namespace qv
