/*
 * Runs the e-mail account test as a sequence of progress rows. Steps lists three rows for each
 * half that will run. Execute runs the incoming half, then the outgoing one, and both advance one
 * shared step counter. A throw from the incoming half ends the run before the outgoing half
 * starts. The outgoing half maps the SMTP sender's phase reports onto its rows, and the timeouts
 * are converted for the mail sender.
 */
#include "items/accounts/TestEmailAccountThread.h"

#include "framework/mail/MailSend.h"
#include "items/accounts/EmailAccount.h"
#include "platform/Exception.h"
#include "platform/net/ProtocolText.h"

#include <algorithm>

namespace qv {

namespace {

// Rounds up to whole seconds with a floor of one: 1500 ms gives 2 s, and 0 ms gives 1 s.
std::chrono::seconds wholeSeconds(std::chrono::milliseconds span)
{
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(span));
}

TMailTimeouts mailTimeouts(const NetTimeouts &timeouts)
{
    return {timeouts.Connect, wholeSeconds(timeouts.Response), wholeSeconds(timeouts.LowSpeed), timeouts.LowSpeedBytes};
}

} // namespace

std::vector<std::string> TTestEmailAccountThread::Steps(bool incoming, bool outgoing)
{
    std::vector<std::string> steps;
    // This order must match the order in which Execute runs the halves: with both halves, rows 0
    // to 2 are incoming and rows 3 to 5 are outgoing.
    if (incoming)
        steps.insert(steps.end(), {"Connecting to incoming server", "Testing incoming server",
                                   "Disconnecting from incoming server"});
    if (outgoing)
        steps.insert(steps.end(), {"Connecting to outgoing server", "Sending test e-mail",
                                   "Disconnecting from outgoing server"});
    return steps;
}

void TTestEmailAccountThread::Execute()
{
    const bool incoming = !IncomingServer.empty();
    const bool outgoing = !OutgoingServer.empty();
    RunSteps(int(Steps(incoming, outgoing).size()), [&](int &step) {
        if (incoming)
            testIncoming(step);
        if (outgoing)
            testOutgoing(step);
    });
}

void TTestEmailAccountThread::testIncoming(int &step)
{
    SetStepState(step, StepRunning);
    CheckAborted();
    const std::unique_ptr<MailSession> session = OpenIncomingMailSession(
        IncomingServer, IncomingUsername, IncomingPassword, ServerType, Timeouts, AbortChecker());
    // The connect row is marked done only once the login has succeeded. The test and disconnect
    // rows follow through RunConnectedSteps, with Logout as the closing action.
    SetStepState(step++, StepDone);
    RunConnectedSteps(
        step,
        [&] {
            if (ServerType == int(MailProtocol::Pop3))
                session->MessageCount();
            else
                session->Noop();
        },
        [&] { session->Logout(); });
}

// One SMTP exchange covers the three rows: the sender tells which phase it is
// in, and a failure lands on the row of that phase.
void TTestEmailAccountThread::testOutgoing(int &step)
{
    const int first = step;
    const int disconnecting = first + 2;
    SetStepState(step, StepRunning);
    CheckAborted();
    // The address parser reads "a@x\r\nRCPT TO:<b@y>" as two addresses: the field as
    // typed is checked, not what was parsed from it.
    RefuseLineBreaks("recipient address", Recipient);
    TSmtpWatch watch;
    watch.Abort = AbortChecker();
    // Each phase number is an offset from the first row: with first 3, phase 1 marks row 3 done
    // and row 4 running. CheckAborted here can throw out of the sender.
    watch.PhaseEntered = [&](TSmtpPhase phase) {
        SetStepState(step, StepDone);
        step = first + int(phase);
        SetStepState(step, StepRunning);
        CheckAborted();
    };
    std::string error;
    try {
        error = SendMailSMTP(OutgoingServer, OutgoingUsername, OutgoingPassword, TestMessage(), mailTimeouts(Timeouts),
                             watch);
    } catch (...) {
        // Only a failure on the middle rows needs the disconnect row cleaned up. At the connect
        // row nothing was open yet, and at the disconnect row the failure already lands on that
        // row.
        if (step > first && step < disconnecting)
            CleanUp(disconnecting, [] {});
        throw;
    }
    if (!error.empty()) {
        // The sender has closed a connection that failed while sending.
        if (step > first && step < disconnecting)
            CleanUp(disconnecting, [] {});
        throw Exception(error);
    }
    while (step <= disconnecting)
        SetStepState(step++, StepDone);
}

TMailMessage TTestEmailAccountThread::TestMessage() const
{
    TMailMessage message;
    message.From = {SenderDisplayName, SenderEmailAddress};
    message.Sender = message.From;
    message.To = ParseAddressList(Recipient);
    message.Subject = "Quorvix test message";
    message.Body = "This message was sent to you by the Quorvix e-mail account test facility.";
    return message;
}

} // namespace qv
