/*
 * Checks RetryIfBusy's counting: one attempt, then for each busy result a wait and another
 * attempt, up to retryCount retries.
 */
#include "items/actions/RetryIfBusy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

TEST(RetryIfBusy, AttemptsAndWaits)
{
    struct Case {
        int retryCount;
        std::vector<int> results; // what each attempt gives, the last one repeated
        int attempts, waits, result;
    };
    // EBUSY and ETXTBSY count as busy, while any other result, success included, ends the loop at
    // once. Three retries of constant EBUSY give 4 attempts and 3 waits. A negative count acts
    // like zero.
    const Case cases[] = {
        {3, {EBUSY}, 4, 3, EBUSY},
        {3, {ETXTBSY, 0}, 2, 1, 0},
        {3, {EBUSY, EACCES}, 2, 1, EACCES},
        {3, {EEXIST}, 1, 0, EEXIST},
        // Without retries: one attempt, no wait.
        {0, {EBUSY}, 1, 0, EBUSY},
        {-1, {0}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        int attempts = 0, waits = 0;
        const int result = qv::RetryIfBusy(
            c.retryCount,
            [&] { return c.results[std::min<size_t>(attempts++, c.results.size() - 1)]; },
            [&] { ++waits; });
        EXPECT_EQ(attempts, c.attempts) << c.retryCount;
        EXPECT_EQ(waits, c.waits) << c.retryCount;
        EXPECT_EQ(result, c.result) << c.retryCount;
    }
}

} // namespace
