#include "framework/worker/TaskPool.h"

#include "platform/FileFaults.h"

namespace qv {

TTaskPool::TTaskPool(int threads)
{
    threads_.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { run(); });
}

TTaskPool::~TTaskPool()
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.clear();
        stopping_ = true;
    }
    posted_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void TTaskPool::Post(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back([faults = CurrentFileFaults(), task = std::move(task)] {
            const ScopedFileFaults inherited(faults);
            task();
        });
        // A thread is woken for a few tasks at once: a wake costs more than a
        // small task, and a busy thread takes the task when it is done.
        if (idle_ == 0 || tasks_.size() < WakeBatch)
            return;
    }
    posted_.notify_one();
}

void TTaskPool::Kick()
{
    {
        const std::lock_guard lock(mutex_);
        if (idle_ == 0 || tasks_.empty())
            return;
    }
    posted_.notify_all();
}

void TTaskPool::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            posted_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            --idle_;
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

} // namespace qv
