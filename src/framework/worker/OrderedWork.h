#pragma once

#include "framework/worker/TaskPool.h"

#include <atomic>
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
    // Waits for the work under way; work not yet started and outcomes not
    // yet told are dropped.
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
        item->done = true;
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
        std::atomic<bool> done{false}; // outcome and error are set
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
        item.outcome = std::move(outcome);
        item.error = error;
        item.done = true;
        // Only a waiting teller is woken, under the lock so that the wake
        // cannot fall between its look at done and its wait: a wake or a
        // lock per item would cost more than many an item.
        if (awaited_ == &item) {
            const std::lock_guard lock(mutex_);
            ended_.notify_one();
        }
    }

    bool firstDone() const { return items_.front()->done; }

    // Told as soon as they are done. A full window waits for a quarter of
    // itself at once (items end about in order): one wake for many items,
    // not one each.
    void tellReady()
    {
        if (items_.size() >= window_)
            waitUntilDone(*items_[window_ / 4]);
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
        waitUntilDone(*item);
        items_.pop_front();
        return item;
    }

    void waitUntilDone(const Item &item)
    {
        if (item.done)
            return;
        if (pool_)
            pool_->Kick(); // its work may still be queued
        std::unique_lock lock(mutex_);
        awaited_ = &item;
        ended_.wait(lock, [&] { return item.done.load(); });
        awaited_ = nullptr;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::deque<std::shared_ptr<Item>> items_;
    std::atomic<const Item *> awaited_{nullptr}; // the item the teller waits for
    const std::size_t window_;
    // Last: destroyed first, so no work still runs when the items go.
    std::unique_ptr<TTaskPool> pool_;
};

} // namespace qv
