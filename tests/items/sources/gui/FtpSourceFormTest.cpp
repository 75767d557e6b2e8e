/*
 * Tests the ftp source dialog. The tests cover a round trip of stored values, the values a new
 * item gets, dependent controls, validation, choosing an account from the accounts list with F1
 * help, and a Test run that downloads from a local FTP test server. An account is stored before
 * each form is built so the account combo can show it. Forms come from the shared editedItem and
 * shownEditor helpers with the type number FtpType.
 */
#include "support/FtpAccountRecord.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"
#include "items/gui/ItemEditorTesting.h"

#include "platform/DataFolder.h"
#include "framework/files/TempFolder.h"
#include "framework/gui/ListForm.h"
#include "items/sources/gui/FtpSourceForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The item type number given to the editor, matching the Type=3 in the stored lists.
constexpr int FtpType = 3;
const std::string AccountKey = "FTPEDITORACCOUNT";



} // namespace

TEST(FtpSourceForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // The account is stored under AccountKey with the display name the combo is expected to show.
    qvtest::storeFtpAccount(AccountKey, "Backup server", "ftp.example.com", "bob", "pw", true);
    const TStringList stored{"Type=3",
                             "Account=" + AccountKey,
                             "Path=/pub/in",
                             "IncludeSubfolders=0",
                             "KeepFolderStructure=1",
                             "KeepRootFolder=0",
                             "ExcludeFoldersEnabled=1",
                             "ExcludeFolders=*/tmp\r\n*/cache",
                             "ExcludeFoldersCaseSensitive=1",
                             "ExcludeFoldersRegex=1",
                             "DeleteSource=1",
                             "DownloadFolder=/data/down",
                             "FilterFilenameEnabled=1",
                             "FilterFilename=*.txt"};
    const TStringList values = qvtest::editedItem<TfrmFtpSource>(stored, 0, FtpType, [](TfrmFtpSource &form) {
        EXPECT_TRUE(qvtest::LintForm(form, {"FtpAccount", "RemoteFolder", "IncludeSubfolders", "KeepFolderStructure",
                                            "KeepRootFolder", "ExcludeFoldersEnabled", "ExcludeFolders",
                                            "ExcludeFoldersCaseSensitive", "ExcludeFoldersRegEx", "DeleteSource",
                                            "DownloadFolder"})
                        .empty());
        EXPECT_EQ(form.windowTitle(), "Modify ftp source");
        EXPECT_EQ(form._col_FtpAccount->currentText(), "Backup server");
        EXPECT_EQ(form._col_RemoteFolder->text(), "/pub/in");
        EXPECT_FALSE(form._col_IncludeSubfolders->isChecked());
        EXPECT_FALSE(form._col_KeepRootFolder->isChecked());
        EXPECT_TRUE(form._col_DeleteSource->isChecked());
        // The \r\n separators appear as \n in the edit, yet the round trip expects \r\n back in
        // the saved value.
        EXPECT_EQ(form._col_ExcludeFolders->toPlainText(), "*/tmp\n*/cache");
        // The ftp source names its filter group "Folder and file filter", not just "File filter".
        EXPECT_EQ(form.gbxFileFilter->title(), "Folder and file filter");
    });
    EXPECT_EQ(values, stored);
}

TEST(FtpSourceForm, ANewItemGetsTheDefaults)
{
    qvtest::storeFtpAccount(AccountKey, "Backup server", "ftp.example.com", "bob", "pw", true);
    const TStringList values = qvtest::editedItem<TfrmFtpSource>({"Type=3"}, -1, FtpType, [](TfrmFtpSource &form) {
        EXPECT_TRUE(form._col_KeepRootFolder->isEnabled());
        EXPECT_FALSE(form._col_ExcludeFolders->isEnabled());
        // No account is chosen yet.
        EXPECT_EQ(form.GetControlValue(form._col_FtpAccount), "");
        form._col_FtpAccount->setCurrentIndex(form._col_FtpAccount->findText("Backup server"));
    });
    // DownloadFolder defaults to the temp folder. Empty Path and ExcludeFolders are not written,
    // while DeleteSource=0 comes last.
    EXPECT_EQ(values, (TStringList{"Type=3", "DownloadFolder=" + GetTempDir(), "Account=" + AccountKey,
                                   "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=1",
                                   "ExcludeFoldersEnabled=0", "ExcludeFoldersCaseSensitive=0",
                                   "ExcludeFoldersRegex=0", "DeleteSource=0"}));
}

TEST(FtpSourceForm, OptionsFollowTheBoxesTheyDependOn)
{
    auto form = qvtest::shownEditor<TfrmFtpSource>(FtpType, {"DownloadFolder=/down"});
    form->_col_KeepFolderStructure->click();
    EXPECT_FALSE(form->_col_KeepRootFolder->isEnabled());
    // Ticking the exclude box enables the mask edit and both of its option boxes.
    form->_col_ExcludeFoldersEnabled->click();
    EXPECT_TRUE(form->_col_ExcludeFolders->isEnabled());
    EXPECT_TRUE(form->_col_ExcludeFoldersCaseSensitive->isEnabled());
    EXPECT_TRUE(form->_col_ExcludeFoldersRegEx->isEnabled());
}

TEST(FtpSourceForm, Validation)
{
    qvtest::storeFtpAccount(AccountKey, "Backup server", "ftp.example.com", "bob", "pw", true);
    struct Case {
        bool account;
        const char *folder;
        const char *exclude; // nullptr: exclusion off
        const char *message; // "": accepted
    };
    for (const Case &c : {
             // A missing account is reported before anything else. An empty remote folder, a colon
             // or a space are accepted, and wildcards are invalid unless they follow a %const_%
             // name.
             Case{false, "", nullptr, "Ftp account must be filled."},
             Case{true, "", nullptr, ""},
             Case{true, "/pub/in:2/a b", nullptr, ""},
             Case{true, "/pub/*", nullptr, "Remote folder - Path is invalid."},
             Case{true, "pub/in?", nullptr, "Remote folder - Path is invalid."},
             Case{true, "/pub/%const_Day%/*", nullptr, ""},
             Case{true, "/pub", "", "Exclude remote folders - Folder masks, one a line must be filled."},
             Case{true, "/pub", "*/tmp", ""},
         }) {
        // The values are built per case: the account and the exclusion keys are added only when
        // the case asks for them.
        TStringList values{"DownloadFolder=/down", std::string("Path=") + c.folder};
        if (c.account)
            values.Add("Account=" + AccountKey);
        if (c.exclude)
            values.AddStrings({"ExcludeFoldersEnabled=1", std::string("ExcludeFolders=") + c.exclude});
        auto form = qvtest::shownEditor<TfrmFtpSource>(FtpType, values);
        ScopedPrompts prompts;
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.folder;
    }
}

TEST(FtpSourceForm, AccountChosenInTheListGoesIntoTheCombo)
{
    qvtest::storeFtpAccount(AccountKey, "Backup server", "ftp.example.com", "bob", "pw", true);
    qvtest::storeFtpAccount("FTPEDITORSECONDX", "Mirror", "mirror.example.com", "bob", "pw", true);
    auto form = qvtest::shownEditor<TfrmFtpSource>(FtpType, {"DownloadFolder=/down", "Account=" + AccountKey});
    std::string title;
    // A help page is written so F1 has a file to open, and the desktop call record is cleared so
    // only that call remains.
    const std::filesystem::path help = DataFolder() / "help/10.html";
    qvtest::writeFile(help, "<html></html>");
    qvtest::desktop().calls.clear();
    auto watch = qvtest::OnModal(qvtest::isA<TXListForm>(), [&](QWidget *w) {
        auto *list = static_cast<TXListForm *>(w);
        title = list->windowTitle().toStdString();
        // The list must be shown and active for the F1 key press to reach it. A failed ASSERT only
        // leaves the lambda.
        ASSERT_TRUE(qvtest::showActive(*list));
        QTest::keyClick(list, Qt::Key_F1);
        TListViewLong *rows = list->List();
        // The second account's row is looked up by its key.
        const int mirror = rows->IndexOfId("FTPEDITORSECONDX");
        ASSERT_GE(mirror, 0);
        // The selection is replaced by the mirror row alone before Save, so that row is the one
        // chosen.
        list->ListView()->selectionModel()->clearSelection();
        list->ListView()->selectionModel()->select(rows->Model()->index(mirror, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->SaveButton->click();
    });
    form->btnFtpAccounts->click();
    EXPECT_EQ(title, "Ftp accounts");
    // Exactly one desktop call is expected, and it opens the help file as a file.
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"file", help.string()}}));
    // The help folder is removed so it is not left in the data folder.
    std::filesystem::remove_all(DataFolder() / "help");
    EXPECT_EQ(form->_col_FtpAccount->currentText(), "Mirror");
    // Picking an account counts as a change, so Saved is false.
    EXPECT_FALSE(form->Saved);
}

TEST(FtpSourceForm, TestDownloadsTheFilesOfTheRemoteFolder)
{
    qvtest::FtpServer server;
    QVTEST_START_SERVER(server.start());
    // The account is pointed at the running server.
    qvtest::storeFtpAccount(AccountKey, "Test ftp", server, true);
    // The files lie in the start folder under bob's home, and the relative Path=start is expected
    // to resolve there.
    qvtest::writeFile(server.root() / "home/bob/start/a.txt", "a");
    qvtest::writeFile(server.root() / "home/bob/start/b.log", "b");
    qvtest::TempDir dir;
    // With KeepRootFolder=0, a.txt lands directly in the download folder rather than under a start
    // subfolder.
    auto form = qvtest::shownEditor<TfrmFtpSource>(FtpType, {"Account=" + AccountKey, "Path=start", "DownloadFolder=" + (dir / "down").string(),
                           "KeepRootFolder=0", "FilterFilenameEnabled=1", "FilterFilename=*.txt"});
    std::string caption;
    auto progress = qvtest::closeProgressWhenDone(&caption);
    qvtest::ResultList result;
    auto list = qvtest::readResultList(result);
    form->TestItem();
    EXPECT_EQ(caption, "Testing ftp source");
    // b.log fails the *.txt filter, so only a.txt is found.
    EXPECT_EQ(result.caption, "1 matching file");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].Values("Name"), "a.txt");
    EXPECT_EQ(qvtest::readFile(dir / "down/a.txt"), "a");
}
