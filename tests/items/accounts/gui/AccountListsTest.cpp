/*
 * Tests the account list windows: opening them from the main window's Tools menu and from the Show
 * functions, inserting through the kind's dialog, refusing to delete accounts that jobs use, and
 * opening help pages with F1. withList runs its checks inside the list window while that window is
 * shown, then closes it with Cancel; a dialog opened from a list is scripted the same way through
 * OnModal. rows and headers read the list's model, so the checks compare texts rather than
 * widgets.
 */
#include "AccountFormTestSupport.h"

#include "engine/ItemKinds.h"
#include "engine/JobItems.h"
#include "engine/gui/MainWindow.h"
#include "framework/gui/ListForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "items/accounts/gui/EmailAccountForm.h"
#include "platform/DataFolder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <functional>

using namespace qv;
using namespace accountgui;
using qvtest::ScopedPrompts;

namespace {

// The list's rows, each as its column texts joined by "|".
std::vector<std::string> rows(TXListForm &list)
{
    std::vector<std::string> shown;
    const TListViewModel *model = list.List()->Model();
    for (int row = 0; row < model->RowCount(); ++row) {
        std::string text;
        // The column count comes from the captions. A row reads e.g.
        // "Office|pop.example.com|smtp.example.com", and an empty cell leaves two separators side
        // by side, as in "Home||smtp.example.com:587".
        for (int column = 0; column < model->ColumnCaptions().size(); ++column)
            text += (column ? "|" : "") + model->CellText(row, column);
        shown.push_back(text);
    }
    return shown;
}

std::vector<std::string> headers(TXListForm &list)
{
    std::vector<std::string> captions;
    for (const QString &caption : list.List()->Model()->ColumnCaptions())
        captions.push_back(caption.toStdString());
    return captions;
}

void selectId(TXListForm &list, const std::string &id)
{
    // IndexOfId gives the row for the record id; if the id is not listed, the assertion ends this
    // function before anything is selected.
    const int row = list.List()->IndexOfId(id);
    ASSERT_GE(row, 0) << id;
    // Selects the whole row and clears any earlier selection, so Delete acts on this account
    // alone.
    list.ListView()->selectionModel()->select(list.List()->Model()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Runs inspect on the list window that open shows, then closes it.
void withList(const std::function<void()> &open, const std::function<void(TXListForm &)> &inspect)
{
    // seen proves that open really showed a list window.
    bool seen = false;
    // The handler is registered before open() runs because the list window appears inside that
    // call.
    auto watch = qvtest::OnModal(qvtest::isA<TXListForm>(), [&](QWidget *w) {
        auto *list = static_cast<TXListForm *>(w);
        seen = true;
        inspect(*list);
        // Cancel closes the list after the checks so that open() can return.
        list->CancelButton->click();
    });
    open();
    EXPECT_TRUE(seen);
}

} // namespace

TEST_F(AccountWindows, TheToolsMenuOpensTheEmailAndFtpLists)
{
    // The records go straight into the store before the window is built, so the lists must load
    // them from there.
    writeRecord(TEmailAccount::CollectionKey, "MAILACCOUNTKEYAA",
                {{"Name", "Office"}, {"IncomingServer", "pop.example.com"}, {"OutgoingServer", "smtp.example.com"},
                 {"ServerType", "1"}});
    writeRecord(TFtpAccount::CollectionKey, "FTPACCOUNTKEYAAA",
                {{"Name", "Uploads"}, {"Host", "ftp.example.com"}, {"Username", "bob"}});
    TItemKinds itemKinds;
    TfrmQuorVixMain window(itemKinds, nullptr);
    // Adds the account list actions to the window; the cases find them by object name.
    AttachAccountLists(window);
    struct Case {
        const char *menuItem;
        std::string title;
        std::vector<std::string> headers, rows;
    };
    const Case cases[] = {
        {"mitMailServers", "E-mail accounts", {"Name", "Incoming server", "Outgoing server"},
         {"Office|pop.example.com|smtp.example.com"}},
        {"mitFtpServers", "Ftp accounts", {"Name", "Host", "Username"}, {"Uploads|ftp.example.com|bob"}},
    };
    for (const Case &c : cases) {
        withList([&] { window.findChild<QAction *>(c.menuItem)->trigger(); },
                 [&](TXListForm &list) {
                     EXPECT_EQ(list.windowTitle().toStdString(), c.title);
                     EXPECT_EQ(headers(list), c.headers) << c.title;
                     EXPECT_EQ(rows(list), c.rows) << c.title;
                     // The list's cancel button is captioned Close.
                     EXPECT_EQ(list.CancelButton->text(), "Close");
                 });
    }
}

TEST_F(AccountWindows, InsertFromTheListOpensTheKindsDialog)
{
    withList([] { ShowEmailAccounts(nullptr); }, [](TXListForm &list) {
        // Registered before Insert is clicked; it types an outgoing-only account and saves it.
        auto dialog = qvtest::OnModal(qvtest::isA<TfrmEmailAccount>(), [](QWidget *w) {
            type(w, {{"Name", "Home"}, {"OutgoingServer", "smtp.example.com:587"}, {"SenderEmailAddress", "me@x.org"}});
            static_cast<TfrmEmailAccount *>(w)->SaveButton->click();
        });
        qvtest::buttonCaptioned(&list, "Insert")->click();
        // The new row appears at once, with an empty incoming server between its separators.
        EXPECT_EQ(rows(list), std::vector<std::string>{"Home||smtp.example.com:587"});
    });
    withList([] { ShowFlickrAccounts(nullptr); }, [](TXListForm &list) {
        EXPECT_EQ(list.windowTitle(), "Flickr accounts");
        EXPECT_EQ(headers(list), (std::vector<std::string>{"Name", "Username"}));
    });
}

// An account that a job's source or action names cannot go; an unused one can.
TEST_F(AccountWindows, DeletingFromTheListIsRefusedWhileAJobUsesTheAccount)
{
    struct Case {
        std::string collection;
        std::function<void()> open;
        std::string singular;
    };
    const Case cases[] = {
        {TEmailAccount::CollectionKey, [] { ShowEmailAccounts(nullptr); }, "e-mail account"},
        {TFtpAccount::CollectionKey, [] { ShowFtpAccounts(nullptr); }, "ftp account"},
        {TFlickrAccount::CollectionKey, [] { ShowFlickrAccounts(nullptr); }, "flickr account"},
    };
    for (const Case &c : cases) {
        // Three accounts named by their keys; jobs refer to two of them and to none of the third.
        const std::string bySource = "USEDBYASOURCEAAA", byAction = "USEDBYANACTIONAA", unused = "USEDBYNOTHINGAAA";
        for (const std::string &key : {bySource, byAction, unused})
            writeRecord(c.collection, key, {{"Name", key}});
        // A job record written through TJob, its sources naming one account and its actions
        // another, with the type values given.
        TJob jobs;
        TStringList job;
        jobs.SetField("Name", "Nightly", job);
        jobs.SetField("Sources", TSources().ListToString({{"Type=3", "Account=" + bySource}}), job);
        jobs.SetField("Actions", TActions().ListToString({{"Type=12", "Account=" + byAction}}), job);
        jobs.SaveFields(job, "NIGHTLYJOBKEYAAA");

        withList(c.open, [&](TXListForm &list) {
            // Each account in use is refused with the error, in a prompts scope of its own.
            for (const std::string &used : {bySource, byAction}) {
                selectId(list, used);
                ScopedPrompts prompts;
                prompts.Expect(TMessageKind::Error,
                               "The " + c.singular + " cannot be deleted because there are jobs referencing it.");
                qvtest::buttonCaptioned(&list, "Delete")->click();
            }
            selectId(list, unused);
            ScopedPrompts prompts;
            // The confirmation for the unused account is answered Yes.
            prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected " + c.singular + "?",
                           ModalYes);
            qvtest::buttonCaptioned(&list, "Delete")->click();
            // Only the two accounts in use are left in the list.
            EXPECT_EQ(rows(list).size(), 2u) << c.singular;
        });
        // After the list closes, the store must still hold both accounts in use and nothing for
        // the deleted one.
        EXPECT_EQ(readRecord(c.collection, bySource).at("Name"), bySource);
        EXPECT_EQ(readRecord(c.collection, byAction).at("Name"), byAction);
        EXPECT_TRUE(readRecord(c.collection, unused).empty());
    }
}

TEST_F(AccountWindows, F1OpensTheHelpPageOfEachWindowThatHasOne)
{
    ScopedPrompts prompts; // a missing page would say so in a box
    // Help pages exist only for contexts 9, 10, 18 and 19, so the Flickr windows have none to
    // open.
    for (int context : {9, 10, 18, 19})
        qvtest::writeFile(DataFolder() / "help" / (std::to_string(context) + ".html"), "<html></html>");
    const auto pressF1 = [](QWidget &window) {
        ASSERT_TRUE(qvtest::showActive(window));
        QTest::keyClick(&window, Qt::Key_F1);
    };
    struct Case {
        const char *name;
        std::function<void()> press;
        int context; // 0: none
    };
    const std::vector<Case> cases = {
        {"e-mail list", [&] { withList([] { ShowEmailAccounts(nullptr); }, pressF1); }, 9},
        {"ftp list", [&] { withList([] { ShowFtpAccounts(nullptr); }, pressF1); }, 10},
        {"flickr list", [&] { withList([] { ShowFlickrAccounts(nullptr); }, pressF1); }, 0},
        {"e-mail dialog", [&] { pressF1(*openDialog(kinds.email, "")); }, 18},
        {"ftp dialog", [&] { pressF1(*openDialog(kinds.ftp, "")); }, 19},
        {"flickr dialog", [&] { pressF1(*openDialog(kinds.flickr, "")); }, 0},
    };
    for (const Case &c : cases) {
        // The recorded desktop calls are cleared before each case, so each case compares only its
        // own.
        qvtest::desktop().calls.clear();
        c.press();
        std::vector<qvtest::RecordingDesktopServices::Call> expected;
        // Context 0 expects no call at all; any other expects exactly one "file" call with the
        // page's path.
        if (c.context)
            expected.push_back({"file", (DataFolder() / "help" / (std::to_string(c.context) + ".html")).string()});
        EXPECT_EQ(qvtest::desktop().calls, expected) << c.name;
    }
}
