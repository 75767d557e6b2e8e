/*
 * Tests the thread that checks an e-mail account against live servers: a Dovecot server for POP3
 * or IMAP, scripted SMTP servers, a silent listener and a refusing port. setIncoming and
 * setOutgoing each fill one half of the settings, and the filled halves decide the rows, three per
 * half. Each test runs the thread under a StepHistory view. It then checks each row's sequence of
 * states, the single failure text, what the SMTP server received, and that an abort closes an open
 * connection before the end.
 */
#include "items/accounts/TestEmailAccountThread.h"

#include "AccountTestView.h"
#include "framework/mail/MailMessage.h"
#include "support/NetServer.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerSmtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qv;
using accounttest::StepHistory;

namespace {

using Dovecot = qvtest::DovecotServer;

// This is the login the SMTP servers accept. setOutgoing always uses its user, and each test
// passes the password only where a login should succeed.
const qvtest::SmtpLogin SmtpLogin{"bob", "s3cret"};
// The failure test starts its SMTP server refusing this recipient.
const std::string RefusedRecipient = "nobody@example.com";

// In these tests ServerType 1 is used with POP3 and 2 with IMAP.
void setIncoming(TTestEmailAccountThread &test, const std::string &server, int serverType,
                 const std::string &password = Dovecot::Password)
{
    test.IncomingServer = server;
    test.IncomingUsername = Dovecot::User;
    test.IncomingPassword = password;
    test.ServerType = serverType;
}

void setOutgoing(TTestEmailAccountThread &test, const std::string &server, const std::string &password = "",
                 const std::string &recipient = "ops@example.com")
{
    test.OutgoingServer = server;
    test.OutgoingUsername = SmtpLogin.user;
    test.OutgoingPassword = password;
    test.Recipient = recipient;
    test.SenderEmailAddress = "jobs@example.org";
    test.SenderDisplayName = "Nightly Jobs";
}

} // namespace

TEST(TestEmailAccountThread, StepsFollowTheServersThatAreFilled)
{
    // With no server filled there are no rows, and with both filled there are six.
    EXPECT_TRUE(TTestEmailAccountThread::Steps(false, false).empty());
    EXPECT_EQ(TTestEmailAccountThread::Steps(true, false),
              (std::vector<std::string>{"Connecting to incoming server", "Testing incoming server",
                                        "Disconnecting from incoming server"}));
    EXPECT_EQ(TTestEmailAccountThread::Steps(false, true),
              (std::vector<std::string>{"Connecting to outgoing server", "Sending test e-mail",
                                        "Disconnecting from outgoing server"}));
    EXPECT_EQ(TTestEmailAccountThread::Steps(true, true).size(), 6u);
}

TEST(TestEmailAccountThread, BothHalvesPassAndTheTestMessageArrives)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start(SmtpLogin));
    for (const auto protocol : {Dovecot::Protocol::Pop3, Dovecot::Protocol::Imap}) {
        Dovecot incoming;
        QVTEST_START_SERVER(incoming.start(protocol));
        // A waiting message gives the incoming test a mailbox with content. Its flags are checked
        // after the run to show the test left it unread.
        incoming.addMessage("Subject: waiting\r\n\r\nbody\r\n");
        TTestEmailAccountThread test;
        setIncoming(test, incoming.address(), protocol == Dovecot::Protocol::Pop3 ? 1 : 2);
        // The recipient text holds two addresses separated by a semicolon, one with a display
        // name. Both must become RCPT TO addresses.
        setOutgoing(test, smtp.address(), SmtpLogin.password, "ops@example.com; Desk <desk@example.com>");
        StepHistory view;
        accounttest::runUnder(test, view);

        EXPECT_TRUE(view.finished);
        // Each of the six rows goes exactly Running then Done, and no row carries any text.
        for (int step = 0; step < 6; ++step)
            EXPECT_EQ(view.history[step], (std::vector<int>{StepRunning, StepDone})) << step;
        EXPECT_TRUE(view.texts.empty());
        // The test only looks: the waiting message is neither read nor removed.
        EXPECT_EQ(incoming.messageFlags(), std::vector<std::string>{""});
    }

    // One test message arrives per protocol round, two in all. The first is checked for its login,
    // envelope and recipients, and for the fixed subject, sender and body of the test message.
    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].login, "bob");
    EXPECT_EQ(received[0].mailFrom, "jobs@example.org");
    EXPECT_EQ(received[0].rcptTos, (std::vector<std::string>{"ops@example.com", "desk@example.com"}));
    qvtest::TempDir saved;
    const TMailMessage message = ParseMailMessage(received[0].data, saved.path());
    EXPECT_EQ(message.Subject, "Quorvix test message");
    const TMailAddress sender{"Nightly Jobs", "jobs@example.org"};
    EXPECT_EQ(message.From, sender);
    EXPECT_EQ(message.Sender, sender);
    EXPECT_EQ(message.Body, "This message was sent to you by the Quorvix e-mail account test facility.\r\n");
}

// A failure ends the whole test on the row it happened in, with the cleaned
// message; an opened connection is closed first, its row in the clean-up states.
TEST(TestEmailAccountThread, FailuresLandOnTheirRowAndSkipTheRest)
{
    Dovecot imap;
    QVTEST_START_SERVER(imap.start(Dovecot::Protocol::Imap));
    qvtest::SmtpServer smtp;
    // This server refuses RefusedRecipient, quitRefused answers QUIT with a 421 reply, silent
    // never greets, and refusing gives an address whose connections are refused.
    QVTEST_START_SERVER(smtp.start(SmtpLogin, {RefusedRecipient, ""}));
    qvtest::SmtpServer quitRefused;
    QVTEST_START_SERVER(quitRefused.start({}, {"", "421 4.3.0 Shutting down now"}));
    qvtest::SilentListener silent;
    const qvtest::RefusingPort refusing;
    const std::string closedPort = refusing.address();

    struct Case {
        const char *what;
        std::function<void(TTestEmailAccountThread &)> set;
        std::vector<int> states;
        int failedRow;
        std::string text;
    };
    // Each case fills one or both halves, and gives the final state of every row, the row that
    // holds the one failure text, and that text.
    const Case cases[] = {
        {"incoming login refused",
         [&](auto &t) {
             // With both halves filled, a failure in the first row skips all five others, the
             // whole outgoing half included.
             setIncoming(t, imap.address(), 2, "wrong");
             setOutgoing(t, smtp.address());
         },
         {StepFailed, StepSkipped, StepSkipped, StepSkipped, StepSkipped, StepSkipped}, 0,
         "Login to " + imap.address() + " failed: [AUTHENTICATIONFAILED] Authentication failed."},
        {"incoming port closed", [&](auto &t) { setIncoming(t, closedPort, 1); },
         {StepFailed, StepSkipped, StepSkipped}, 0, "Connection refused."},
        {"incoming server never greets", [&](auto &t) { setIncoming(t, silent.address(), 1); },
         {StepFailed, StepSkipped, StepSkipped}, 0, "The server " + silent.address() + " did not answer in time."},
        {"unknown server type", [&](auto &t) { setIncoming(t, imap.address(), 3); },
         {StepFailed, StepSkipped, StepSkipped}, 0, "Unknown incoming server type: 3"},
        {"outgoing login refused", [&](auto &t) { setOutgoing(t, smtp.address(), "wrong"); },
         {StepFailed, StepSkipped, StepSkipped}, 0,
         "Login to " + smtp.address() + " failed: 5.7.8 Authentication credentials invalid"},
        {"outgoing port closed", [&](auto &t) { setOutgoing(t, closedPort); },
         {StepFailed, StepSkipped, StepSkipped}, 0, "Connection refused."},
        {"outgoing server never greets", [&](auto &t) { setOutgoing(t, silent.address()); },
         {StepFailed, StepSkipped, StepSkipped}, 0, "The server " + silent.address() + " did not answer in time."},
        // The address parser would read the second line as another recipient.
        {"recipient holds a line break",
         [&](auto &t) { setOutgoing(t, smtp.address(), "", "ops@example.com\r\nRCPT TO:<evil@example.com>"); },
         {StepFailed, StepSkipped, StepSkipped}, 0,
         "The recipient address must not contain line breaks or NUL characters."},
        {"recipient refused", [&](auto &t) { setOutgoing(t, smtp.address(), "", RefusedRecipient); },
         {StepDone, StepFailed, StepCleanupDone}, 1, "5.1.1 Mailbox unavailable"},
        {"QUIT refused", [&](auto &t) { setOutgoing(t, quitRefused.address()); },
         {StepDone, StepDone, StepFailed}, 2, "4.3.0 Shutting down now"},
    };
    for (const Case &c : cases) {
        TTestEmailAccountThread test;
        // Short timeouts keep the cases that wait on the silent listener to a few seconds.
        test.Timeouts = accounttest::shortTimeouts();
        c.set(test);
        StepHistory view;
        accounttest::runUnder(test, view);

        EXPECT_TRUE(view.finished) << c.what;
        EXPECT_EQ(view.finalStates(int(c.states.size())), c.states) << c.what;
        const std::string shown = view.texts[c.failedRow];
        EXPECT_EQ(shown, c.text) << c.what;
        // Exactly one row shows text, and the wrong password never appears in it.
        EXPECT_EQ(view.texts.size(), 1u) << c.what;
        EXPECT_EQ(shown.find("wrong"), std::string::npos) << c.what;
        // When the connection was open at the failure, the disconnect row runs as clean-up: first
        // CleanupRunning, then CleanupDone.
        if (c.states[2] == StepCleanupDone) {
            EXPECT_EQ(view.history[2], (std::vector<int>{StepCleanupRunning, StepCleanupDone})) << c.what;
        }
    }
    // Neither the failed incoming half nor the refused recipient let a message through.
    EXPECT_TRUE(smtp.messages().empty());
}

// An abort in the middle of a half closes its open connection before the test ends.
TEST(TestEmailAccountThread, AnAbortWhileTestingClosesTheConnectionFirst)
{
    Dovecot pop3;
    QVTEST_START_SERVER(pop3.start(Dovecot::Protocol::Pop3));
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    // Each half is run alone, so the aborted testing row is always row 1 of three.
    const std::function<void(TTestEmailAccountThread &)> halves[] = {
        [&](auto &t) { setIncoming(t, pop3.address(), 1); },
        [&](auto &t) { setOutgoing(t, smtp.address()); },
    };
    for (const auto &set : halves) {
        TTestEmailAccountThread test;
        set(test);
        StepHistory view;
        accounttest::abortWhenTesting(view, test);
        accounttest::runUnder(test, view);
        accounttest::expectClosedAfterAbort(view);
    }
    // The aborted outgoing half must have sent nothing.
    EXPECT_TRUE(smtp.messages().empty());
}

// Abort ends a test that waits for a dead server at once, not after the
// server's minute of silence.
TEST(TestEmailAccountThread, AbortEndsTheWaitForADeadServer)
{
    qvtest::SilentListener silent;
    const std::function<void(TTestEmailAccountThread &)> halves[] = {
        [&](auto &t) { setIncoming(t, silent.address(), 2); },
        [&](auto &t) { setOutgoing(t, silent.address()); },
    };
    for (const auto &set : halves) {
        TTestEmailAccountThread test;
        set(test);
        StepHistory view;
        // The thread runs on its own thread and is aborted after 300 ms while still waiting for a
        // greeting. It must end within ten seconds, with the connecting row failed and showing
        // "Aborted".
        EXPECT_LT(accounttest::abortWhileWaiting(test, view), std::chrono::seconds(10));
        EXPECT_TRUE(view.finished);
        EXPECT_EQ(view.finalStates(3), (std::vector<int>{StepFailed, StepSkipped, StepSkipped}));
        EXPECT_EQ(view.texts[0], "Aborted");
    }
}
