/*
 * Tests the e-mail source dialog. The tests cover a round trip of stored values, the values a new
 * item gets, how the mailbox and status controls depend on the chosen account, which accounts are
 * offered, constant collection, and a Test run against a local IMAP test server. The accounts are
 * stored in the account store before any form is built, since the account combo is expected to
 * list them. Forms come either through editedItem, which runs EditItem and saves, or through
 * shownEditor for direct checks.
 */
#include "support/EmailAccountRecord.h"
#include "support/NetServerDovecot.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"
#include "items/gui/ItemEditorTesting.h"

#include "framework/files/TempFolder.h"
#include "framework/gui/ListForm.h"
#include "items/sources/gui/EmailSourceForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The item type number given to the editor, matching the Type=2 in the stored lists.
constexpr int MailType = 2;
const std::string ImapKey = "MAILEDITORIMAPAA";
const std::string Pop3Key = "MAILEDITORPOPAAA";
const std::string SendOnlyKey = "MAILEDITORSMTPAA";

// Stores three accounts: one with ServerType=2, one with ServerType=1, and one that has only an
// outgoing server and is expected to be left out of the combo.
void storeAccounts()
{
    qvtest::storeEmailAccount(ImapKey, {"Name=Imap box", "IncomingServer=imap.example.com", "ServerType=2"});
    qvtest::storeEmailAccount(Pop3Key, {"Name=Pop box", "IncomingServer=pop.example.com", "ServerType=1"});
    qvtest::storeEmailAccount(SendOnlyKey, {"Name=Sender", "OutgoingServer=smtp.example.com", "ServerType=1"});
}

std::vector<std::string> comboTexts(const QComboBox *combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

} // namespace

TEST(EmailSourceForm, StoredValuesGoThroughTheDialogUnchanged)
{
    storeAccounts();
    // Every text test is present, including a disabled body test whose pattern text must still
    // survive the round trip.
    const TStringList stored{"Type=2",
                             "Account=" + ImapKey,
                             "Path=INBOX/Reports",
                             "StatusEnabled=1",
                             "Status=2",
                             "SenderEnabled=1",
                             "Sender=*@example.org",
                             "SenderCaseSensitive=1",
                             "SenderRegex=0",
                             "SubjectEnabled=1",
                             "Subject=^Report",
                             "SubjectCaseSensitive=0",
                             "SubjectRegex=1",
                             "BodyEnabled=0",
                             "Body=total",
                             "BodyCaseSensitive=0",
                             "BodyRegex=0",
                             "DeleteSource=1",
                             "DownloadFolder=/data/mail",
                             "FilterFilenameEnabled=1",
                             "FilterFilename=*.pdf"};
    const TStringList values =
        qvtest::editedItem<TfrmEmailSource>(stored, 0, MailType, [](TfrmEmailSource &form) {
            EXPECT_TRUE(qvtest::LintForm(form, {"EmailAccount", "IMAP4Mailbox", "StatusEnabled", "Status",
                                                "SenderEnabled", "Sender", "SenderCaseSensitive", "SenderRegEx",
                                                "SubjectEnabled", "Subject", "SubjectCaseSensitive", "SubjectRegEx",
                                                "BodyEnabled", "Body", "BodyCaseSensitive", "BodyRegEx",
                                                "DeleteSource", "DownloadFolder"})
                            .empty());
            EXPECT_EQ(form.windowTitle(), "Modify e-mail source");
            // The combo shows the account's Name, while the stored Account value is its key.
            EXPECT_EQ(form._col_EmailAccount->currentText(), "Imap box");
            // Status=2 selects the second status radio button.
            EXPECT_TRUE(form._col_Status_val_2->isChecked());
            EXPECT_EQ(form.Subject.Pattern->text(), "^Report");
            // With BodyEnabled=0 the pattern edit is disabled, yet its text "total" is still saved
            // back.
            EXPECT_FALSE(form.Body.Pattern->isEnabled());
            EXPECT_EQ(form.gbxFileFilter->title(), "File filter");
        });
    EXPECT_EQ(values, stored);
}

TEST(EmailSourceForm, ANewItemGetsTheDefaults)
{
    storeAccounts();
    const TStringList values = qvtest::editedItem<TfrmEmailSource>({"Type=2"}, -1, MailType, [](TfrmEmailSource &form) {
        // The first status option is preset but disabled, because StatusEnabled is off for a new
        // item.
        EXPECT_TRUE(form._col_Status_val_1->isChecked());
        EXPECT_FALSE(form._col_Status_val_1->isEnabled());
        EXPECT_FALSE(form.Sender.Pattern->isEnabled());
        // The account is chosen by its display name, and the saved value is expected to be its
        // key.
        form._col_EmailAccount->setCurrentIndex(form._col_EmailAccount->findText("Pop box"));
    });
    // DownloadFolder defaults to the temp folder. Empty texts such as Path and the patterns are
    // not written, while every flag is written with 0.
    EXPECT_EQ(values,
              (TStringList{"Type=2", "DownloadFolder=" + GetTempDir(), "Account=" + Pop3Key, "StatusEnabled=0",
                           "Status=1", "SenderEnabled=0", "SenderCaseSensitive=0", "SenderRegex=0", "SubjectEnabled=0",
                           "SubjectCaseSensitive=0", "SubjectRegex=0", "BodyEnabled=0", "BodyCaseSensitive=0",
                           "BodyRegex=0", "DeleteSource=0"}));
}

TEST(EmailSourceForm, MailboxAndStatusAreOpenOnlyForImapAccounts)
{
    storeAccounts();
    // An account whose ServerType is not a number is expected to be treated like a POP3 one.
    qvtest::storeEmailAccount("MAILEDITORBROKEN", {"Name=Broken", "IncomingServer=x.example.com", "ServerType=x"});
    struct Case {
        std::string key;
        bool open;
    };
    // No account leaves the controls open, the IMAP account keeps them open, and the POP3 and
    // broken accounts close them.
    for (const Case &c : {Case{"", true}, Case{ImapKey, true}, Case{Pop3Key, false}, Case{"MAILEDITORBROKEN", false}}) {
        auto form = qvtest::shownEditor<TfrmEmailSource>(MailType, {"DownloadFolder=/down", "Account=" + c.key});
        EXPECT_EQ(form->_col_IMAP4Mailbox->isEnabled(), c.open) << c.key;
        EXPECT_EQ(form->_col_StatusEnabled->isEnabled(), c.open) << c.key;
        // The status radio button follows both the box being ticked and the account type.
        form->_col_StatusEnabled->setChecked(true);
        EXPECT_EQ(form->_col_Status_val_3->isEnabled(), c.open) << c.key;
    }
    // Choosing another account opens or closes them at once.
    auto form = qvtest::shownEditor<TfrmEmailSource>(MailType, {"DownloadFolder=/down", "Account=" + ImapKey});
    form->_col_EmailAccount->setCurrentIndex(form->_col_EmailAccount->findText("Pop box"));
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is emitted by hand to act like a user pick.
    emit form->_col_EmailAccount->activated(form->_col_EmailAccount->currentIndex());
    EXPECT_FALSE(form->_col_IMAP4Mailbox->isEnabled());
}

TEST(EmailSourceForm, OnlyAccountsWithAnIncomingServerAreOffered)
{
    storeAccounts();
    auto form = qvtest::shownEditor<TfrmEmailSource>(MailType, {"DownloadFolder=/down"});
    EXPECT_EQ(comboTexts(form->_col_EmailAccount), (std::vector<std::string>{"<none>", "Imap box", "Pop box"}));
    std::string title;
    std::vector<std::string> listed;
    // The accounts list window opened by the button is read and then cancelled, so the combo keeps
    // its choice.
    auto watch = qvtest::OnModal(qvtest::isA<TXListForm>(), [&](QWidget *w) {
        auto *list = static_cast<TXListForm *>(w);
        title = list->windowTitle().toStdString();
        for (int row = 0; row < list->List()->Model()->RowCount(); ++row)
            listed.push_back(list->List()->GetRow(row)->Id.Id);
        list->CancelButton->click();
    });
    form->btnEmailAccounts->click();
    EXPECT_EQ(title, "E-mail accounts with incoming e-mail server specification");
    // Sorted because the order of the list's rows is not under test.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{ImapKey, Pop3Key}));
}

TEST(EmailSourceForm, ConstantsOfATextTestCountOnlyWhileItIsOn)
{
    // Two passes, with the sender test off and on.
    for (const char *enabled : {"0", "1"}) {
        auto form = qvtest::shownEditor<TfrmEmailSource>(
            MailType, {"DownloadFolder=/down/%const_Drop%", "Path=%const_Box%", std::string("SenderEnabled=") + enabled,
                       "Sender=%const_From%", "Subject=%const_Topic%"});
        TStringList names;
        form->CollectUsedConstants(names);
        // Sorted so the order of collection does not matter.
        names.Sort();
        const TStringList expected = *enabled == '1' ? TStringList{"Box", "Drop", "From"} : TStringList{"Box", "Drop"};
        EXPECT_EQ(names.Text(), expected.Text());
    }
}

TEST(EmailSourceForm, TestSavesTheAttachmentsOfTheMatchingMessages)
{
    qvtest::DovecotServer server;
    QVTEST_START_SERVER(server.start(qvtest::DovecotServer::Protocol::Imap));
    // The IMAP account is stored again, now pointing at the running server with its login.
    qvtest::storeEmailAccount(ImapKey, {"Name=Imap box", "IncomingServer=" + server.address(), "ServerType=2",
                                        "IncomingUsername=bob", "IncomingPassword=s3cret"});
    // One message with a plain text part and a single attachment, report.csv.
    server.addMessage("From: ann@example.org\r\nSubject: Report\r\nDate: Mon, 07 Dec 2026 10:00:00 +0000\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
                      "--b0\r\nContent-Type: text/plain\r\n\r\nHello.\r\n"
                      "--b0\r\nContent-Type: application/octet-stream\r\n"
                      "Content-Disposition: attachment; filename=\"report.csv\"\r\n\r\na;b\r\n--b0--\r\n");
    qvtest::TempDir dir;
    auto form = qvtest::shownEditor<TfrmEmailSource>(
        MailType, {"Account=" + ImapKey, "Path=INBOX", "DownloadFolder=" + (dir / "down").string()});
    std::string caption;
    // Both watchers are set up before TestItem, which opens the progress window and then the
    // result list.
    auto progress = qvtest::closeProgressWhenDone(&caption);
    qvtest::ResultList result;
    auto list = qvtest::readResultList(result);
    form->TestItem();
    EXPECT_EQ(caption, "Testing e-mail source");
    // Only the attachment counts as a matching file, not the text part.
    EXPECT_EQ(result.caption, "1 matching file");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].Values("Name"), "report.csv");
    // The attachment is written into the download folder, which did not exist before the run.
    EXPECT_TRUE(std::filesystem::exists(dir / "down/report.csv"));
}
