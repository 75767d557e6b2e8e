/*
 * Checks the ftp action dialog against an ftp account stored before each form is built; the action
 * keeps the account key under Account= and the remote folder under Path=. Validation cases run
 * inside ScopedPrompts, which expects the one error prompt and answers OK. The test run uploads to
 * a local ftp server and reads back what arrived, and a layout check measures the filter group
 * against the button bar.
 */
#include "support/FtpAccountRecord.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "items/actions/gui/ActionFormTesting.h"
#include "items/gui/ItemEditorTesting.h"

#include "items/actions/gui/FtpActionForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// Item type number, matching the Type=11 entry in the stored list.
constexpr int FtpType = 11;
// Key under which the ftp account is stored and by which Account= refers to it.
const std::string AccountKey = "FTPACTIONACCOUNT";


} // namespace

TEST(FtpActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    qvtest::storeFtpAccount(AccountKey, "Upload server", "ftp.example.com", "bob", "pw", false);
    const TStringList stored{"Type=11", "Account=" + AccountKey, "Path=/out/reports", "FilterFilenameEnabled=1",
                             "FilterFilename=*.csv"};
    const TStringList values = qvtest::editedItem<TfrmFtpAction>(stored, 0, FtpType, [](TfrmFtpAction &form) {
        EXPECT_TRUE(qvtest::LintForm(form, {"FtpAccount", "RemoteFolder"}).empty());
        EXPECT_EQ(form.windowTitle(), "Modify ftp action");
        EXPECT_EQ(form._col_FtpAccount->currentText(), "Upload server");
        EXPECT_EQ(form._col_RemoteFolder->text(), "/out/reports");
        // This form gives its filter group its own caption.
        EXPECT_EQ(form.gbxFileFilter->title(), "Folder and file filter");
    });
    EXPECT_EQ(values, stored);
}

TEST(FtpActionForm, Validation)
{
    qvtest::storeFtpAccount(AccountKey, "Upload server", "ftp.example.com", "bob", "pw", false);
    struct Case {
        bool account;
        const char *folder;
        const char *message; // "": accepted
    };
    // A remote folder may be empty and may hold colons and blanks; an asterisk makes it invalid,
    // while a path with a constant reference passes even though it holds a question mark.
    for (const Case &c : {
             Case{false, "/out", "Ftp account must be filled."},
             Case{true, "", ""},
             Case{true, "out/a:b/c d", ""},
             Case{true, "/out/*", "Remote folder is invalid."},
             Case{true, "/out/%const_Day%/?", ""},
         }) {
        TStringList values{std::string("Path=") + c.folder};
        if (c.account)
            values.Add("Account=" + AccountKey);
        auto form = qvtest::shownForm<TfrmFtpAction>(TActionType::Ftp, values);
        ScopedPrompts prompts;
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.folder;
    }
}

TEST(FtpActionForm, TestUploadsTheFilesAndShowsWhereTheyWent)
{
    qvtest::FtpServer server;
    QVTEST_START_SERVER(server.start());
    // This overload stores the account from the running server, whose login is the bob user seen
    // in the paths below.
    qvtest::storeFtpAccount(AccountKey, "Upload server", server, true);
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    qvtest::writeFile(dir / "in/sub/b.txt", "b");
    auto form = qvtest::shownForm<TfrmFtpAction>(TActionType::Ftp, {"Account=" + AccountKey, "Path=out"});
    const qvtest::ActionTestRun result = qvtest::runActionTest(*form, (dir / "in").string());
    // Ftp offers the two structure boxes beside Include subfolders, where the other actions in
    // these tests show that box alone.
    EXPECT_EQ(result.folderBoxes,
              (std::vector<std::string>{"Include subfolders", "Keep folder structure", "Keep root folder"}));
    EXPECT_EQ(result.progressCaption, "Testing ftp action");
    EXPECT_EQ(result.columns, (std::vector<std::string>{" ", "Folder", "Filename", "Size", "Date", "Attributes",
                                                        "Account", "Remote folder"}));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].Values("Account"), "Upload server");
    // The test folder's own name starts the kept structure.
    EXPECT_EQ(result.rows[0].Values("RemoteFolder"), "/home/bob/out/in/");
    // Each row shows the folder its own file went to, and the file from the subfolder arrives
    // under the same path on the server.
    EXPECT_EQ(result.rows[1].Values("RemoteFolder"), "/home/bob/out/in/sub/");
    EXPECT_EQ(qvtest::readFile(server.root() / "home/bob/out/in/sub/b.txt"), "b");
}

TEST(FtpActionForm, TheFilterGroupReachesDownToTheButtons)
{
    auto form = qvtest::shownEditor<TfrmFtpAction>(FtpType, {});
    // The gap between the filter group and the button bar must be at most 16.
    EXPECT_LE(qvtest::bandAboveButtonBar(*form, *form->gbxFileFilter), 16);
}
