/*
 * Runs the FTP account test against a local FTP test server and checks what a StepHistory view
 * records: the state changes of each of three steps, whether the run finished, and any message
 * texts. The cases cover success in both transfer modes with blanks around host and port, each way
 * the connection can fail, an abort while testing and one while waiting, and FtpConnect's choice
 * of data-connection command. Each test starts its own servers, so the tests share no state.
 */
#include "items/accounts/TestFtpAccountThread.h"

#include "AccountTestView.h"
#include "items/accounts/FtpAccount.h"
#include "support/NetServer.h"
#include "support/NetServerFtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;
using accounttest::StepHistory;

namespace {

using Ftp = qvtest::FtpServer;

// Fills the account from the test server's user and, unless another is given, its good password,
// with short timeouts so that the failing cases end quickly.
void setAccount(TTestFtpAccountThread &test, const std::string &host, bool passive,
                const std::string &password = Ftp::Password)
{
    test.Host = host;
    test.Username = Ftp::User;
    test.Password = password;
    test.PassiveMode = passive;
    test.Timeouts = accounttest::shortTimeouts();
}

} // namespace

TEST(TestFtpAccountThread, PassesInEitherModeWithBlanksAroundHostAndPort)
{
    Ftp ftp;
    QVTEST_START_SERVER(ftp.start());
    const std::string port = std::to_string(ftp.port());
    for (const std::string &host : {ftp.address(), " 127.0.0.1 : " + port + " "})
        for (const bool passive : {true, false}) {
            TTestFtpAccountThread test;
            setAccount(test, host, passive);
            StepHistory view;
            accounttest::runUnder(test, view);

            EXPECT_TRUE(view.finished);
            // Each of the three steps must go Running then Done, with no other state between.
            for (int step = 0; step < 3; ++step)
                EXPECT_EQ(view.history[step], (std::vector<int>{StepRunning, StepDone})) << host << " " << step;
            EXPECT_TRUE(view.texts.empty());
        }
    // These are checked once after all four runs, so they only prove that some run sent NOOP and
    // QUIT.
    EXPECT_TRUE(ftp.received("NOOP"));
    EXPECT_TRUE(ftp.received("QUIT"));
}

TEST(TestFtpAccountThread, AFailedConnectionFailsItsRowAndSkipsTheRest)
{
    Ftp ftp;
    QVTEST_START_SERVER(ftp.start());
    qvtest::SilentListener silent;
    const qvtest::RefusingPort refusing;
    const std::string closedPort = refusing.address();
    // Each case fails at the first step in a different way: the server rejects the login, nothing
    // listens on the port, or a listener accepts but never sends a greeting.
    const struct {
        const char *what;
        std::string host;
        std::string password;
        std::string text;
    } cases[] = {
        {"login refused", ftp.address(), "wrong", "Login to " + ftp.address() + " failed: 530 Authentication failed."},
        {"port closed", closedPort, Ftp::Password, "Connection refused."},
        {"server never greets", silent.address(), Ftp::Password, "The server " + silent.address() + " did not answer in time."},
    };
    for (const auto &c : cases) {
        TTestFtpAccountThread test;
        setAccount(test, c.host, true, c.password);
        StepHistory view;
        accounttest::runUnder(test, view);

        EXPECT_TRUE(view.finished) << c.what;
        // Only the first step fails; the two later steps are skipped rather than run, and exactly
        // one message is recorded, the one for the failure.
        EXPECT_EQ(view.finalStates(3), (std::vector<int>{StepFailed, StepSkipped, StepSkipped})) << c.what;
        EXPECT_EQ(view.texts[0], c.text) << c.what;
        EXPECT_EQ(view.texts.size(), 1u) << c.what;
    }
}

TEST(TestFtpAccountThread, AnAbortWhileTestingStillDisconnects)
{
    Ftp ftp;
    QVTEST_START_SERVER(ftp.start());
    TTestFtpAccountThread test;
    setAccount(test, ftp.address(), true);
    StepHistory view;
    // The abort is arranged before the run starts, so it fires from the view while the test is
    // under way.
    accounttest::abortWhenTesting(view, test);
    accounttest::runUnder(test, view);
    accounttest::expectClosedAfterAbort(view);
}

TEST(TestFtpAccountThread, AbortEndsTheWaitForADeadServer)
{
    qvtest::SilentListener silent;
    TTestFtpAccountThread test;
    // No password and the default timeouts: without the abort, the wait for a greeting that never
    // comes would last until the normal timeout.
    test.Host = silent.address();
    test.Username = Ftp::User;
    StepHistory view;
    // The abort must end the run well before then, within 10 seconds, and it is reported on the
    // first step as "Aborted".
    EXPECT_LT(accounttest::abortWhileWaiting(test, view), std::chrono::seconds(10));
    EXPECT_TRUE(view.finished);
    EXPECT_EQ(view.finalStates(3), (std::vector<int>{StepFailed, StepSkipped, StepSkipped}));
    EXPECT_EQ(view.texts[0], "Aborted");
}

// The account's transfer mode reaches the data connections.
TEST(FtpConnect, OpensDataConnectionsAsTheAccountSays)
{
    const struct {
        bool passive;
        const char *command;
    } cases[] = {{true, "EPSV"}, {false, "EPRT"}};
    // A fresh server for each case, so received() sees only that case's commands.
    for (const auto &c : cases) {
        Ftp ftp;
        QVTEST_START_SERVER(ftp.start());
        // One file under home/bob in the server root makes the listing return exactly one entry,
        // which needs a data connection in the chosen mode.
        qvtest::writeFile(ftp.root() / "home/bob/report.txt", "x");
        const auto session = FtpConnect(ftp.address(), Ftp::User, Ftp::Password, c.passive);
        EXPECT_EQ(session->List().Entries.size(), 1u);
        EXPECT_TRUE(ftp.received(c.command)) << c.command;
        // The other mode's command must not appear at all, so the client does not try both.
        EXPECT_FALSE(ftp.received(c.passive ? "EPRT" : "EPSV")) << c.command;
    }
}
