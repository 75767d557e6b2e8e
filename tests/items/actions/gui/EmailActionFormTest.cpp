/*
 * Checks the e-mail action dialog against e-mail accounts stored before each form is built. The
 * action keeps only the key of an account under Account=. The account combo offers accounts with
 * an outgoing server and shows their names. Validation cases open an error prompt, so they run
 * inside ScopedPrompts, which expects that one message and answers it with OK. The last test sends
 * through a local SMTP server and checks the single message it receives.
 */
#include "support/EmailAccountRecord.h"
#include "support/NetServerSmtp.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "items/actions/gui/ActionFormTesting.h"
#include "items/gui/ItemEditorTesting.h"

#include "items/actions/gui/EmailActionForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// Item type number, matching the Type=10 entry the stored lists carry.
constexpr int MailType = 10;
// Key under which the sending account is stored and by which the action's Account= entry refers to
// it.
const std::string AccountKey = "MAILACTIONSENDER";

} // namespace

TEST(EmailActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    qvtest::storeEmailAccount(AccountKey, {"Name=Sender", "OutgoingServer=smtp.example.com", "ServerType=1"});
    // This account has only an incoming server, so the combo count below shows it is not offered.
    qvtest::storeEmailAccount("MAILACTIONINONLY", {"Name=Reader", "IncomingServer=pop.example.com", "ServerType=1"});
    // The body is stored with a CR LF line break; the edit shows a bare LF, and saving turns it
    // back into CR LF so that the saved list compares equal.
    const TStringList stored{"Type=10",
                             "Account=" + AccountKey,
                             "To=ops@example.com; dev@example.com",
                             "CC=audit@example.com",
                             "BCC=%const_Boss%",
                             "Subject=Reports of %const_Day%",
                             "Body=Hello,\r\nthe reports.",
                             "SendOnlyWithAttachments=1",
                             "FilterFilenameEnabled=1",
                             "FilterFilename=*.pdf"};
    const TStringList values = qvtest::editedItem<TfrmEmailAction>(stored, 0, MailType, [](TfrmEmailAction &form) {
        EXPECT_TRUE(qvtest::LintForm(form, {"EmailAccount", "To", "CC", "BCC", "Subject", "Body",
                                            "SendOnlyWithAttachments"})
                        .empty());
        EXPECT_EQ(form.windowTitle(), "Modify e-mail action");
        // Only accounts with an outgoing server are offered.
        ASSERT_EQ(form._col_EmailAccount->count(), 2);
        EXPECT_EQ(form._col_EmailAccount->currentText(), "Sender");
        EXPECT_EQ(form._col_Body->toPlainText(), "Hello,\nthe reports.");
    });
    EXPECT_EQ(values, stored);
}

TEST(EmailActionForm, ANewItemSendsAlsoWithoutAttachments)
{
    qvtest::storeEmailAccount(AccountKey, {"Name=Sender", "OutgoingServer=smtp.example.com", "ServerType=1"});
    // Only the account and one recipient are set; the empty CC, BCC, subject and body edits write
    // no entries, while the attachment box is always saved, here as 0.
    const TStringList values = qvtest::editedItem<TfrmEmailAction>({"Type=10"}, -1, MailType, [](TfrmEmailAction &form) {
        EXPECT_FALSE(form._col_SendOnlyWithAttachments->isChecked());
        form._col_EmailAccount->setCurrentIndex(form._col_EmailAccount->findText("Sender"));
        form._col_To->setText("ops@example.com");
    });
    EXPECT_EQ(values, (TStringList{"Type=10", "Account=" + AccountKey, "To=ops@example.com",
                                   "SendOnlyWithAttachments=0"}));
}

TEST(EmailActionForm, Validation)
{
    qvtest::storeEmailAccount(AccountKey, {"Name=Sender", "OutgoingServer=smtp.example.com", "ServerType=1"});
    struct Case {
        bool account;
        const char *to, *cc, *bcc;
        const char *message; // "": accepted
    };
    // Any one of the three recipient fields is enough. Commas and semicolons both separate
    // addresses, but a blank does not, and a lone constant reference passes without being checked
    // as an address.
    for (const Case &c : {
             Case{false, "ops@example.com", "", "", "E-mail account must be filled."},
             Case{true, "", "", "", "At least one of the recipient fields has to be filled."},
             Case{true, "", "audit@example.com", "", ""},
             Case{true, "", "", "boss@example.com", ""},
             Case{true, "ops@example.com, dev@example.com;qa@example.co.uk", "", "", ""},
             Case{true, "ops", "", "", "To is invalid."},
             Case{true, "ops@example.com", "audit@", "", "Cc is invalid."},
             Case{true, "ops@example.com", "", "a@example.com b@example.com", "Bcc is invalid."},
             Case{true, "%const_Team%", "", "", ""},
         }) {
        TStringList values{std::string("To=") + c.to, std::string("CC=") + c.cc, std::string("BCC=") + c.bcc};
        if (c.account)
            values.Add("Account=" + AccountKey);
        auto form = qvtest::shownForm<TfrmEmailAction>(TActionType::Email, values);
        // When a case should fail, the guard expects exactly that error and TryValidateAll returns
        // false; accepted cases expect no prompt at all.
        ScopedPrompts prompts;
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.to << " " << c.cc << " " << c.bcc;
    }
}

TEST(EmailActionForm, TestSendsOneMessageWithTheFilesAttached)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    // The account points at the local server's address, so the test run sends only to it.
    qvtest::storeEmailAccount(AccountKey, {"Name=Sender", "ServerType=1", "OutgoingServer=" + smtp.address(),
                                           "SenderEmailAddress=jobs@example.org"});
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    qvtest::writeFile(dir / "in/b.txt", "b");
    auto form = qvtest::shownForm<TfrmEmailAction>(
        TActionType::Email, {"Account=" + AccountKey, "To=ops@example.com", "CC=audit@example.com", "Subject=Files"});
    const qvtest::ActionTestRun result = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(result.folderBoxes, (std::vector<std::string>{"Include subfolders"}));
    EXPECT_EQ(result.progressCaption, "Testing e-mail action");
    EXPECT_EQ(result.columns, (std::vector<std::string>{" ", "Folder", "Filename", "Size", "Date", "Attributes",
                                                        "Account", "Recipients"}));
    // Two files give two rows, each naming the account and the To and CC recipients joined by a
    // semicolon.
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].Values("Account"), "Sender");
    EXPECT_EQ(result.rows[0].Values("Recipients"), "ops@example.com;audit@example.com");
    const std::vector<qvtest::ReceivedMail> mails = smtp.messages();
    // The server receives a single message that names both files, so one run sends one mail with
    // all its files attached.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].data.find("a.txt"), std::string::npos);
    EXPECT_NE(mails[0].data.find("b.txt"), std::string::npos);
}
