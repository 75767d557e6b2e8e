#pragma once

#include "framework/worker/ProgressThread.h"
#include "platform/net/NetTimeouts.h"

#include <functional>
#include <string>

namespace qv {

// The base of the account tests, which run under a progress window (no log,
// steps only). Each connection takes three rows: connecting, testing,
// disconnecting. A failure ends the whole test: its row fails with the cleaned
// message, rows not reached are skipped, and a connection that was open is
// closed first, its row showing the clean-up states.
class TAccountTestThread : public TXProgressThread {
public:
    // Limits for every connection of the test.
    NetTimeouts Timeouts;

protected:
    // Runs body, which advances step past every row it completes, then marks
    // the failure, if any, on row step and skips the rows after it up to
    // rowCount - 1, and tells the window that the test is over.
    void RunSteps(int rowCount, const std::function<void(int &step)> &body);
    // The testing and disconnecting rows of an open connection, from row step:
    // test runs as one step, then disconnect as the next. After a failure of
    // the test the connection is still closed, as clean-up whose own failure
    // does not hide the test's, and the failure goes on.
    void RunConnectedSteps(int &step, const std::function<void()> &test, const std::function<void()> &disconnect);
    // Closing after a failure on row: the clean-up states around disconnect.
    void CleanUp(int row, const std::function<void()> &disconnect);
    // The abort check the network sessions take.
    AbortCheck AbortChecker();
};

} // namespace qv
