/*
 * Drives the Test button of account dialogs against local SMTP, Dovecot (POP3 or IMAP) and FTP
 * test servers, then checks what the progress window showed. Before each click a test arms modal
 * watchers. answerRecipient fills in or cancels the outgoing-mail recipient question.
 * watchProgress waits for the window's worker to end, copies the title, step states, step texts
 * and button into a Progress record, then closes the window. The watchers sit in a block that ends
 * before the expectations, so both dialogs have been handled by then. NoProgressWindow is used
 * where no test may start at all, and fails the test if a progress window opens.
 */
#include "AccountFormTestSupport.h"

#include "framework/gui/ProgressForm.h"
#include "items/accounts/gui/EmailAccountForm.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerFtp.h"
#include "support/NetServerSmtp.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace qv;
using namespace accountgui;
using namespace std::chrono_literals;
using Dovecot = qvtest::DovecotServer;

namespace {

// The SMTP test server accepts this login, and emailDialog types the same login into the outgoing
// half.
const qvtest::SmtpLogin SmtpLogin{"bob", "s3cret"};
// Passed to the SMTP server's start in the failure test, whose "recipient refused" case expects
// the row that sends to it to fail.
const std::string RefusedRecipient = "nobody@example.com";

// What the progress window of a test showed once the test was over.
struct Progress {
    // Set only once the watcher has reached the window.
    bool opened = false;
    std::string title;
    // states and texts hold one entry per step, in the window's step order, so index k of each
    // describes the same row.
    std::vector<int> states;
    std::vector<std::string> texts;
    // Starts true so that a test expecting false passes only if the watcher actually found no log
    // list.
    bool logList = true;
    // True if the window offers either of its two options.
    bool options = true;
    // Caption of the abort button once the test is over, for example "OK" after a successful
    // e-mail test.
    std::string button;
    // Step texts that do not fit their rows.
    std::vector<std::string> cutTexts;
};

// Lists the labels that wrap words but are shorter than the height heightForWidth needs at their
// current width. For example, a label 40 px high that needs 60 px is listed; empty labels are
// skipped.
std::vector<std::string> cutStepTexts(const TXProgressForm &window)
{
    std::vector<std::string> cut;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            cut.push_back(label->text().toStdString());
    return cut;
}

// Waits for the test under the next progress window to end, records what the
// window shows, and closes it with its button.
std::unique_ptr<qvtest::ModalWatch> watchProgress(Progress &seen)
{
    // Matches only a TXProgressForm and gives the whole handling 60 seconds.
    return qvtest::OnModal(
        qvtest::isA<TXProgressForm>(),
        [&seen](QWidget *w) {
            auto *window = static_cast<TXProgressForm *>(w);
            QElapsedTimer clock;
            clock.start();
            // Polls in 20 ms slices of event processing until the worker is gone, so that its
            // progress reaches the widgets. After 60000 ms it gives up and records whatever the
            // window shows.
            while (window->Worker() && clock.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            seen.opened = true;
            seen.title = window->windowTitle().toStdString();
            for (int step = 0; step < window->StepCount(); ++step) {
                seen.states.push_back(window->GetStepState(step));
                seen.texts.push_back(window->GetStepText(step));
            }
            // A window without a log list records false here.
            seen.logList = window->LogList() != nullptr;
            seen.options = window->SuspendLoggingOption() || window->CloseOnSuccessOption();
            seen.button = window->AbortButton()->text().toStdString();
            // What the user sees once the window has taken its last size.
            QApplication::processEvents();
            seen.cutTexts = cutStepTexts(*window);
            // The click closes the modal window, so the clickTest that opened it can return.
            window->AbortButton()->click();
        },
        60s);
}

// Answers the recipient question with answer (empty: cancels it); offered
// gets the address the question showed.
std::unique_ptr<qvtest::ModalWatch> answerRecipient(const std::string &answer, std::string &offered)
{
    // Matches any TXForm, so it is armed only when a recipient question is due; the title check
    // catches a different dialog.
    return qvtest::OnModal(qvtest::isA<TXForm>(), [answer, &offered](QWidget *w) {
        auto *query = static_cast<TXForm *>(w);
        EXPECT_EQ(query->windowTitle(), "Outgoing mail server test");
        // The first QLineEdit in the question is taken as the recipient field, and its text before
        // any change is what the question offered.
        auto *recipient = query->findChild<QLineEdit *>();
        offered = recipient->text().toStdString();
        if (answer.empty()) {
            query->CancelButton->click();
            return;
        }
        recipient->setText(QString::fromStdString(answer));
        query->SaveButton->click();
    });
}

// Fails the test for any progress window that opens while it exists, and
// closes it, so that a test run by mistake cannot hang the test.
class NoProgressWindow : public QObject {
public:
    // Checks the active modal widget every 5 ms. Rejecting a progress window found there lets the
    // click that opened it return instead of hanging.
    NoProgressWindow()
    {
        connect(&timer_, &QTimer::timeout, this, [] {
            if (auto *window = qobject_cast<TXProgressForm *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a test ran";
                window->reject();
            }
        });
        timer_.start(5);
    }

private:
    // A member, so the checks stop when the object leaves its scope.
    QTimer timer_;
};

// Fixture whose helpers fill account dialogs and press their Test button.
class AccountTests : public AccountWindows {
protected:
    // A new e-mail account's dialog filled for the servers given (empty: that
    // half stays empty).
    std::unique_ptr<TXForm> emailDialog(const std::string &incoming, bool imap, const std::string &incomingPassword,
                                        const std::string &outgoing)
    {
        auto form = openDialog(kinds.email, "");
        type(form.get(), {{"Name", "Test"}});
        if (!incoming.empty()) {
            type(form.get(), {{"IncomingServer", incoming},
                              {"IncomingUsername", Dovecot::User},
                              {"IncomingPassword", incomingPassword}});
            // Picks the server type by radio button name: _col_ServerType_val_2 for imap,
            // _col_ServerType_val_1 otherwise.
            form->findChild<QRadioButton *>(imap ? "_col_ServerType_val_2" : "_col_ServerType_val_1")->click();
        }
        if (!outgoing.empty())
            type(form.get(), {{"OutgoingServer", outgoing},
                              {"OutgoingUsername", SmtpLogin.user},
                              {"OutgoingPassword", SmtpLogin.password},
                              {"SenderEmailAddress", "jobs@example.org"},
                              {"SenderDisplayName", "Nightly Jobs"}});
        return form;
    }

    // The form must be a TAccountForm, because the Test button is reached through that cast.
    static void clickTest(TXForm &form) { static_cast<TAccountForm &>(form).TestButton()->click(); }
};

} // namespace

TEST_F(AccountTests, TheEmailTestLogsInAndSendsToTheRecipientAskedFor)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start(SmtpLogin));
    Dovecot pop3;
    QVTEST_START_SERVER(pop3.start(Dovecot::Protocol::Pop3));
    auto form = emailDialog(pop3.address(), false, Dovecot::Password, smtp.address());

    Progress seen;
    // Starts as "?" so that the later check for "" proves the question really wrote it.
    std::string offered = "?";
    {
        auto query = answerRecipient("ops@example.com", offered);
        auto progress = watchProgress(seen);
        // Both watchers are armed before the click, because the question and then the progress
        // window open modally inside it.
        clickTest(*form);
    }
    // The first question offers an empty recipient because none was given before.
    EXPECT_EQ(offered, "");
    EXPECT_EQ(seen.title, "Testing e-mail account");
    // Six steps, all done: this e-mail test filled both the incoming and the outgoing half.
    EXPECT_EQ(seen.states, std::vector<int>(6, StepDone));
    EXPECT_FALSE(seen.logList);
    EXPECT_FALSE(seen.options);
    EXPECT_EQ(seen.button, "OK");
    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 1u);
    // The message went only to the address typed into the question, not to the sender address.
    EXPECT_EQ(received[0].rcptTos, std::vector<std::string>{"ops@example.com"});
    EXPECT_EQ(received[0].mailFrom, "jobs@example.org");
    EXPECT_NE(received[0].data.find("Subject: Quorvix test message"), std::string::npos);

    // The question offers the last answer; cancelling it runs nothing at all.
    {
        auto query = answerRecipient("", offered);
        const NoProgressWindow none;
        // No progress watcher here; NoProgressWindow fails the test if cancelling still starts
        // one.
        clickTest(*form);
    }
    EXPECT_EQ(offered, "ops@example.com");
    // After the cancel, the form's Recipient() is checked to be empty, although the question had
    // offered the earlier answer.
    EXPECT_EQ(static_cast<TfrmEmailAccount &>(*form).Recipient(), "");
    EXPECT_EQ(smtp.messages().size(), 1u);
}

TEST_F(AccountTests, AnEmailTestFailureLandsOnItsRowAndEndsTheTest)
{
    qvtest::SmtpServer smtp;
    // RefusedRecipient is handed to the server's start together with an empty string.
    QVTEST_START_SERVER(smtp.start(SmtpLogin, {RefusedRecipient, ""}));
    Dovecot imap;
    QVTEST_START_SERVER(imap.start(Dovecot::Protocol::Imap));
    struct Case {
        const char *name;
        bool incoming, outgoing;
        std::string password, recipient;
        std::vector<int> states;
        int failedRow;
    };
    // failedRow is the only row expected to carry a text; -1 means every row stays empty.
    const std::vector<Case> cases = {
        {"imap only", true, false, Dovecot::Password, "", {StepDone, StepDone, StepDone}, -1},
        // The outgoing half is not tried after the incoming one failed.
        {"wrong imap password", true, true, "wr0ng", "ops@example.com",
         {StepFailed, StepSkipped, StepSkipped, StepSkipped, StepSkipped, StepSkipped}, 0},
        {"recipient refused", false, true, "", RefusedRecipient, {StepDone, StepFailed, StepCleanupDone}, 1},
    };
    for (const Case &c : cases) {
        // An empty server string leaves that half of the dialog empty. imap is always true here,
        // so a filled incoming half is IMAP.
        auto form = emailDialog(c.incoming ? imap.address() : "", true, c.password, c.outgoing ? smtp.address() : "");
        Progress seen;
        std::string offered;
        {
            // The recipient question appears only when an outgoing server is set, and
            // answerRecipient would match any TXForm, so it is armed only then.
            auto query = c.outgoing ? answerRecipient(c.recipient, offered) : nullptr;
            auto progress = watchProgress(seen);
            clickTest(*form);
        }
        EXPECT_EQ(seen.states, c.states) << c.name;
        for (int row = 0; row < int(seen.texts.size()); ++row) {
            // For the "wrong imap password" case only row 0 may have a text; for "recipient
            // refused" only row 1.
            EXPECT_EQ(seen.texts[row].empty(), row != c.failedRow) << c.name << " row " << row;
            // The wrong password must never show in any step text.
            EXPECT_EQ(seen.texts[row].find("wr0ng"), std::string::npos) << c.name;
        }
    }
    // No case delivers a message: one has no outgoing half, one skips it, and one has its
    // recipient refused.
    EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(AccountTests, TheFtpTestConnectsPassiveOrActiveAndFailsOnTheConnectingRow)
{
    qvtest::FtpServer server;
    QVTEST_START_SERVER(server.start());
    struct Case {
        const char *name;
        bool passive;
        std::string password;
        std::vector<int> states;
    };
    const Case cases[] = {
        {"passive", true, qvtest::FtpServer::Password, {StepDone, StepDone, StepDone}},
        {"active", false, qvtest::FtpServer::Password, {StepDone, StepDone, StepDone}},
        {"wrong password", true, "wr0ng", {StepFailed, StepSkipped, StepSkipped}},
    };
    for (const Case &c : cases) {
        auto form = openDialog(kinds.ftp, "");
        type(form.get(), {{"Name", "Uploads"},
                          {"Host", server.address()},
                          {"Username", qvtest::FtpServer::User},
                          {"Password", c.password}});
        // Sets the passive mode box directly, so that each case tries one transfer mode.
        form->findChild<QCheckBox *>("_col_PassiveMode")->setChecked(c.passive);
        Progress seen;
        {
            auto progress = watchProgress(seen);
            clickTest(*form);
        }
        EXPECT_EQ(seen.title, "Testing ftp account") << c.name;
        EXPECT_EQ(seen.states, c.states) << c.name;
        // The first row has a text exactly when it did not end as StepDone.
        EXPECT_EQ(seen.texts[0].empty(), c.states[0] == StepDone) << c.name;
        EXPECT_EQ(seen.texts[0].find("wr0ng"), std::string::npos) << c.name;
    }
    // Checked once after all cases: the server received at least one NOOP.
    EXPECT_TRUE(server.received("NOOP"));
}

// A server's error wraps over several lines of its row, all of them in view.
TEST_F(AccountTests, AFailedRowShowsItsWholeError)
{
    // Only an incoming server, on port 1 of the local host; the test expects its first row to fail
    // with a text.
    auto form = emailDialog("127.0.0.1:1", false, "", "");
    Progress seen;
    {
        auto progress = watchProgress(seen);
        clickTest(*form);
    }
    ASSERT_EQ(seen.states.front(), StepFailed);
    ASSERT_FALSE(seen.texts.front().empty());
    // Empty means no wrapped step label was shorter than the height its text needs.
    EXPECT_EQ(seen.cutTexts, std::vector<std::string>{});
}

TEST_F(AccountTests, AnInvalidDialogRunsNoTest)
{
    auto form = openDialog(kinds.email, "");
    type(form.get(), {{"Name", "Test"}});
    qvtest::ScopedPrompts prompts;
    // A dialog with a name but no server is rejected with this error before any test starts.
    prompts.Expect(TMessageKind::Error, "At least one of the servers has to be specified.");
    const NoProgressWindow none;
    clickTest(*form);
}
