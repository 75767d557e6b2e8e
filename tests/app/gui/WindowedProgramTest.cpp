// The windowed program as it starts: its main window with the job editor
// and everything the program hands that editor.
#include "app/gui/WindowedStart.h"

#include "engine/Job.h"
#include "engine/gui/JobForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "support/EmailAccountRecord.h"
#include "support/FtpAccountRecord.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Fixed 16-character keys. GoneKey is never stored as an account, so items that name it point at
// an account that no longer exists.
const std::string MailKey = "MAILACCOUNTKEYAA";
const std::string FtpKey = "FTPACCOUNTKEYAAA";
const std::string GoneKey = "DELETEDACCOUNTKY";

class WindowedProgram : public ::testing::Test {
protected:
    // The job gets a fixed name and a fresh 16-character key made in TJob's collection. That key
    // is returned, though the window finds the job through its list.
    std::string storeJob(const std::vector<TStringList> &sources, const std::vector<TStringList> &actions)
    {
        TStringList fields;
        jobs.SetField("Name", "Mail and uploads", fields);
        jobs.SetField("Sources", jobs.ListToString(sources), fields);
        jobs.SetField("Actions", jobs.ListToString(actions), fields);
        const std::string key = NewRegistryId(TJob::CollectionKey, 16);
        jobs.SaveFields(fields, key);
        return key;
    }

    // The "_Path" texts the job editor's lists show, opened from the main
    // window's Edit on the job's row.
    std::pair<std::vector<std::string>, std::vector<std::string>> shownPaths()
    {
        // The program object is local, so its window and editor exist only for the length of this
        // call.
        TWindowedProgram program;
        TfrmQuorVixMain &window = program.Window();
        EXPECT_TRUE(qvtest::showActive(window));
        QTreeView *list = window.JobList();
        // Clicking the centre of the first row selects it, so Edit acts on that job. The tests
        // store only one job, so it is row 0.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        std::pair<std::vector<std::string>, std::vector<std::string>> paths;
        // The watch only reads the two lists and cancels, so the stored job is left as it was.
        auto editor = qvtest::OnModal(qvtest::isA<TfrmJob>(), [&](QWidget *w) {
            auto *form = static_cast<TfrmJob *>(w);
            // The path texts sit in column 1 of the sources list and column 2 of the actions list.
            paths = {pathColumn(form->lsvSources, 1), pathColumn(form->lsvActions, 2)};
            form->CancelButton->click();
        });
        // The Edit button is found by its object name.
        window.findChild<QToolButton *>("btnEdit")->click();
        return paths;
    }

    // Texts are read through the model behind the tree view, one per row from row 0 up to
    // RowCount.
    static std::vector<std::string> pathColumn(QTreeView *view, int column)
    {
        const TListViewModel *model = TListViewLong::Get(view)->Model();
        std::vector<std::string> texts;
        for (int row = 0; row < model->RowCount(); ++row)
            texts.push_back(model->CellText(row, column));
        return texts;
    }

    TJob jobs;
};

TEST_F(WindowedProgram, TheJobEditorsListsNameTheAccountsAndShowImapMailboxes)
{
    qvtest::storeEmailAccount(MailKey, {"Name=Office mail", "IncomingServer=imap.example.org",
                                        "IncomingUsername=bob", "ServerType=2"});
    qvtest::storeFtpAccount(FtpKey, "Backup server", "ftp.example.org", "bob", "secret", true);
    storeJob({{"Type=2", "Account=" + MailKey, "Path=INBOX/Reports"},
              {"Type=3", "Account=" + FtpKey, "Path=/outgoing"},
              {"Type=2", "Account=" + GoneKey, "Path=INBOX"}},
             {{"Type=10", "Account=" + MailKey, "To=ann@example.org"},
              {"Type=11", "Account=" + FtpKey, "Path=/backup"}});

    // Source rows are compared without order; action rows keep their stored order. The item naming
    // GoneKey shows its key in brackets and an empty path, though INBOX is stored for it. The mail
    // action shows its recipient where the other items show a path.
    const auto [sources, actions] = shownPaths();
    // A deleted account shows its key.
    EXPECT_THAT(sources, ::testing::UnorderedElementsAre("[" + GoneKey + "] ", "[Office mail] INBOX/Reports",
                                                         "[Backup server] /outgoing"));
    EXPECT_EQ(actions, (std::vector<std::string>{"[Office mail] ann@example.org", "[Backup server] /backup"}));
}

} // namespace
