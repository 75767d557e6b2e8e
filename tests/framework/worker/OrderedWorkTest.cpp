/*
 * Checks TOrderedWork, which runs added items on a set number of threads but tells their outcomes
 * strictly in the order the items were added, with only a window of items outstanding. A failure
 * is rethrown when its turn to be told comes. Destroying the work drops items not yet started.
 * File faults injected on the adding thread travel with each item.
 */
#include "framework/worker/OrderedWork.h"

#include "platform/FileFaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv;

// Work that ends in an order of its own: later items often end first.
int slowly(int i)
{
    // The pause is the remainder times 50 µs: i = 1 gives 7919 % 13 = 2, so 100 µs, while i = 0
    // does not wait at all.
    std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 13 * 50));
    return i;
}

TEST(OrderedWork, OutcomesAreToldInTheOrderItemsCame)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::vector<int> told;
        std::atomic<int> running{0}, mostRunning{0};
        {
            TOrderedWork<int> work(threads, 8);
            for (int i = 0; i < 200; ++i) {
                if (i % 10 == 3) {
                    // Every tenth item from 3 on comes with its outcome already known; it is not
                    // run, yet it is told in its turn between the others.
                    work.AddDone(i, [&](int &outcome) { told.push_back(outcome); });
                    continue;
                }
                work.Add(
                    [&, i] {
                        // Keeps the largest number of items seen running at once, which must not
                        // exceed the thread count.
                        mostRunning = std::max(mostRunning.load(), ++running);
                        const int outcome = slowly(i);
                        --running;
                        return outcome;
                    },
                    [&](int &outcome) { told.push_back(outcome); });
            }
            work.Finish();
            EXPECT_TRUE(work.Empty());
        }
        std::vector<int> expected(200);
        for (int i = 0; i < 200; ++i)
            expected[i] = i;
        EXPECT_EQ(told, expected);
        EXPECT_LE(mostRunning, threads);
    }
}

TEST(OrderedWork, NoMoreThanTheWindowWaitsToBeTold)
{
    std::atomic<int> started{0};
    int told = 0;
    // Four threads, and at most 8 items started but not yet told.
    TOrderedWork<int> work(4, 8);
    for (int i = 0; i < 100; ++i) {
        work.Add([&, i] { return ++started, slowly(i); }, [&](int &) { ++told; });
        // Add must hold back while 8 items wait to be told, so started items minus told ones never
        // pass 8.
        EXPECT_LE(started.load() - told, 8);
    }
    work.Finish();
    EXPECT_EQ(told, 100);
}

// A failed item is rethrown in its turn; the items added before the throw
// end, and those that did not fail are told first.
TEST(OrderedWork, AnExceptionIsRethrownInItsTurnAfterTheOthersAreTold)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::vector<int> told;
        std::atomic<int> ended{0}, failed{0};
        std::string error;
        TOrderedWork<int> work(threads, 64);
        try {
            for (int i = 0; i < 20; ++i)
                work.Add(
                    [&, i] {
                        slowly(i);
                        ++ended;
                        if (i == 5 || i == 9) {
                            ++failed;
                            throw std::runtime_error("failed " + std::to_string(i));
                        }
                        return i;
                    },
                    [&](int &outcome) { told.push_back(outcome); });
            work.Finish();
        } catch (const std::runtime_error &e) {
            error = e.what();
        }
        // Item 5 is the first failure in order, so its error is the one rethrown, and 9's error
        // never surfaces.
        EXPECT_EQ(error, "failed 5");
        EXPECT_EQ(told.front(), 0);
        EXPECT_EQ(std::count(told.begin(), told.end(), 5), 0);
        EXPECT_EQ(std::count(told.begin(), told.end(), 9), 0);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        // Each item that ran was either told or failed, so nothing started before the throw is
        // lost.
        EXPECT_EQ(int(told.size()) + failed, ended.load()) << "every item added has ended, the others told";
    }
}

// Given up (the run failed elsewhere): the work under way ends, the rest is
// never started.
TEST(OrderedWork, WorkNotYetStartedIsDroppedWithTheWork)
{
    std::atomic<int> started{0}, ended{0};
    {
        TOrderedWork<int> work(2, 100);
        for (int i = 0; i < 100; ++i)
            work.Add(
                [&] {
                    ++started;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return ++ended;
                },
                [](int &) {});
    }
    // Destroying the work without Finish lets running items end but starts no more: every start
    // has its end, and not all 100 began.
    EXPECT_EQ(started.load(), ended.load());
    EXPECT_LT(started.load(), 100);
}

// File faults set on the adding thread reach the threads that do the work.
TEST(OrderedWork, TheWorkRunsWithTheAddingThreadsFileFaults)
{
    const ScopedFileFault fault(FileFault::CopyData, ENOSPC);
    std::vector<int> seen;
    TOrderedWork<int> work(4, 8);
    for (int i = 0; i < 10; ++i)
        work.Add([] { return InjectedFileFault(FileFault::CopyData); }, [&](int &error) { seen.push_back(error); });
    work.Finish();
    EXPECT_EQ(seen, std::vector<int>(10, ENOSPC));
}

} // namespace
