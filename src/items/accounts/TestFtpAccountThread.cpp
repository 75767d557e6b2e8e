/*
 * Runs the FTP account test over the three rows that Steps lists: connect and log in, NOOP, then
 * disconnect.
 */
#include "items/accounts/TestFtpAccountThread.h"

#include "items/accounts/FtpAccount.h"

namespace qv {

std::vector<std::string> TTestFtpAccountThread::Steps()
{
    return {"Connecting", "Testing", "Disconnecting"};
}

void TTestFtpAccountThread::Execute()
{
    RunSteps(3, [this](int &step) {
        SetStepState(step, StepRunning);
        CheckAborted();
        const std::unique_ptr<FtpSession> session =
            FtpConnect(Host, Username, Password, PassiveMode, Timeouts, AbortChecker());
        // The row advances only after the login, so a failed connect stays on row 0.
        SetStepState(step++, StepDone);
        RunConnectedSteps(step, [&] { session->Noop(); }, [&] { session->Disconnect(); });
    });
}

} // namespace qv
