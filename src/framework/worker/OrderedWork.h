#pragma once

#include "framework/worker/TaskPool.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qv {

// Many items worked on at once whose outcomes are told one at a time, in the
// order the items came. Each item's work runs on one of the pool's threads
// (with fewer than two threads, at once on the caller's); its outcome is told
// on the thread that adds the items, after the outcomes of every item before
// it. At most window items are added and not yet told, so memory stays
// bounded however many items come.
//
// An exception that leaves an item's work is rethrown on the adding thread in
// that item's turn, once every item added before the throw has ended and the
// outcomes of the others were told. One thread adds and tells.
template <typename Outcome> class TOrderedWork {
public:
    using Work = std::function<Outcome()>;
    using Tell = std::function<void(Outcome &)>;

    TOrderedWork(int threads, std::size_t window)
        : window_(window), pool_(threads > 1 ? std::make_unique<TTaskPool>(threads) : nullptr)
    {
    }
    // Waits for the work under way; outcomes not yet told are dropped.
    ~TOrderedWork() = default;
    TOrderedWork(const TOrderedWork &) = delete;
    TOrderedWork &operator=(const TOrderedWork &) = delete;

    void Add(Work work, Tell tell)
    {
        auto item = std::make_shared<Item>();
        item->tell = std::move(tell);
        items_.push_back(item);
        if (pool_)
            pool_->Post([this, item, work = std::move(work)] { finish(*item, work); });
        else
            finish(*item, work);
        tellReady();
    }
    // An item whose outcome is known already, told in its turn.
    void AddDone(Outcome outcome, Tell tell)
    {
        auto item = std::make_shared<Item>();
        item->tell = std::move(tell);
        item->outcome.emplace(std::move(outcome));
        item->done = true; // no other thread sees it
        items_.push_back(std::move(item));
        tellReady();
    }
    // Tells every outcome still waiting.
    void Finish()
    {
        while (!items_.empty())
            tellFirst();
    }
    // Whether nothing waits to be told.
    bool Empty() const { return items_.empty(); }

private:
    struct Item {
        std::optional<Outcome> outcome;
        std::exception_ptr error;
        bool done = false;
        Tell tell;
    };

    void finish(Item &item, const Work &work)
    {
        std::optional<Outcome> outcome;
        std::exception_ptr error;
        try {
            outcome.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(mutex_);
        item.outcome = std::move(outcome);
        item.error = error;
        item.done = true;
        // Only a waiting teller is woken: a wake per item costs more than the item.
        if (awaited_ == &item)
            ended_.notify_one();
    }

    bool firstDone()
    {
        const std::lock_guard lock(mutex_);
        return items_.front()->done;
    }

    // Told as soon as they are done, and the first waited for while the
    // window is full.
    void tellReady()
    {
        while (!items_.empty() && (items_.size() >= window_ || firstDone()))
            tellFirst();
    }

    void tellFirst()
    {
        const std::shared_ptr<Item> item = takeFirst();
        if (!item->error) {
            item->tell(*item->outcome);
            return;
        }
        // The others' outcomes first: their work is done, and may have changed files.
        while (!items_.empty())
            if (const std::shared_ptr<Item> later = takeFirst(); !later->error)
                later->tell(*later->outcome);
        std::rethrow_exception(item->error);
    }

    std::shared_ptr<Item> takeFirst()
    {
        std::shared_ptr<Item> item = items_.front();
        std::unique_lock lock(mutex_);
        if (!item->done) {
            lock.unlock();
            if (pool_)
                pool_->Kick(); // its work may still be queued
            lock.lock();
            awaited_ = item.get();
            ended_.wait(lock, [&] { return item->done; });
            awaited_ = nullptr;
        }
        lock.unlock();
        items_.pop_front();
        return item;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::deque<std::shared_ptr<Item>> items_;
    const Item *awaited_ = nullptr; // the item the teller waits for
    const std::size_t window_;
    // Last: destroyed first, so no work still runs when the items go.
    std::unique_ptr<TTaskPool> pool_;
};

} // namespace qv
