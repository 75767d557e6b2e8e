/*
 * Drives the step rows of an account test: RunSteps runs the test body and marks where it stopped,
 * RunConnectedSteps covers the testing and disconnecting rows of one connection, and CleanUp
 * closes a connection after a failure without letting its own error replace the first one.
 */
#include "items/accounts/AccountTestThread.h"

#include "framework/text/ErrorText.h"

namespace qv {

void TAccountTestThread::RunSteps(int rowCount, const std::function<void(int &step)> &body)
{
    int step = 0;
    std::string error;
    try {
        body(step);
    } catch (const std::exception &e) {
        error = CleanErrorMessage(e.what());
    }
    // A body that completed every row leaves step at rowCount, so nothing fails; e.g. with 6 rows
    // and a throw on row 2, row 2 fails and rows 3 to 5 are skipped.
    if (step < rowCount)
        FailSteps(step, step, rowCount - 1, error);
    Finish();
}

void TAccountTestThread::RunConnectedSteps(int &step, const std::function<void()> &test,
                                           const std::function<void()> &disconnect)
{
    try {
        CheckAborted();
        SetStepState(step, StepRunning);
        test();
        SetStepState(step++, StepDone);
    } catch (...) {
        // The clean-up shows on the disconnecting row, the one after the test row that failed.
        CleanUp(step + 1, disconnect);
        throw;
    }
    SetStepState(step, StepRunning);
    disconnect();
    SetStepState(step++, StepDone);
}

void TAccountTestThread::CleanUp(int row, const std::function<void()> &disconnect)
{
    SetStepState(row, StepCleanupRunning);
    try {
        disconnect();
    } catch (const std::exception &) {
        // The failure that made the clean-up necessary is the one to show.
    }
    SetStepState(row, StepCleanupDone);
}

AbortCheck TAccountTestThread::AbortChecker()
{
    return [this] { CheckAborted(); };
}

} // namespace qv
