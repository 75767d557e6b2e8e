#pragma once

#include "platform/FileReplacement.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

// Copies that replace existing files, put in place a batch at a time instead
// of with two flushes to disk each. Every waiting copy is complete; when the
// batch is full, or at Flush, the disk is set to write all of them (those
// whose maker did not start it already), all of them are made durable
// together, then renamed over their targets in the order they came, then each
// of their folders is flushed once. A kill or a power loss leaves each target
// with its old content or its new one, never torn or empty; a copy not yet in
// place leaves nothing behind (it has no name until its turn).
//
// Each file's completion runs once, in the order of Add: with 0 when its file
// is in place (or it had none to place), else with the errno that stopped it.
// One thread at a time.
class ReplacementBatch {
public:
    using Completion = std::function<void(int error)>;
    static constexpr std::size_t Capacity = 128;

    ReplacementBatch() = default;
    ~ReplacementBatch(); // what still waits is discarded and its completion never runs
    ReplacementBatch(const ReplacementBatch &) = delete;
    ReplacementBatch &operator=(const ReplacementBatch &) = delete;

    // file: a copy to put in place of its target under rule, or null for
    // nothing to place; done runs at once when nothing waits before it.
    void Add(std::unique_ptr<FileReplacement> file, ReplaceRule rule, Completion done);
    // Puts every waiting file in place and runs the completions.
    void Flush();
    // After an abort: every waiting file is discarded, its target untouched
    // and its completion not run; the completions of the entries without a
    // file (work already done) run, in order.
    void Abandon();
    bool Empty() const { return waiting_.empty(); }

private:
    struct Waiting {
        std::unique_ptr<FileReplacement> file;
        ReplaceRule rule;
        Completion done;
    };
    std::vector<Waiting> waiting_;
    std::size_t files_ = 0; // the waiting entries that hold a file
};

// Abandons what the batch still holds when the scope ends: a run that an
// error or an abort ended before its Flush still tells the work done.
class ScopedBatchEnd {
public:
    explicit ScopedBatchEnd(ReplacementBatch &batch) : batch_(batch) {}
    ~ScopedBatchEnd();
    ScopedBatchEnd(const ScopedBatchEnd &) = delete;
    ScopedBatchEnd &operator=(const ScopedBatchEnd &) = delete;

private:
    ReplacementBatch &batch_;
};

} // namespace qv
