#include "support/NetServerHttp.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"
#include "items/gui/ItemEditorTesting.h"

#include "framework/files/TempFolder.h"
#include "items/sources/gui/HttpSourceForm.h"

#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

constexpr int HttpType = 4;



} // namespace

TEST(HttpSourceForm, StoredAddressShowsJoinedAndIsStoredSplitAgain)
{
    const TStringList stored{"Type=4", "Path=http://example.com/files/", "Filename=report.csv",
                             "Parameters=day=1&kind=all", "DownloadFolder=/data/down"};
    const TStringList values = qvtest::editedItem<TfrmHttpSource>(stored, 0, HttpType, [](TfrmHttpSource &form) {
        EXPECT_TRUE(qvtest::LintForm(form, {"Url", "DownloadFolder"}).empty());
        EXPECT_EQ(form.windowTitle(), "Modify http source");
        EXPECT_EQ(form._col_Url->text(), "http://example.com/files/report.csv?day=1&kind=all");
        EXPECT_EQ(form._col_DownloadFolder->text(), "/data/down");
        EXPECT_EQ(form.gbxFileFilter, nullptr);
    });
    EXPECT_EQ(values, stored);
}

TEST(HttpSourceForm, ANewItemShowsTheSchemeAndTheTemporaryFolder)
{
    const TStringList values = qvtest::editedItem<TfrmHttpSource>({"Type=4"}, -1, HttpType, [](TfrmHttpSource &form) {
        EXPECT_EQ(form.windowTitle(), "New http source");
        EXPECT_EQ(form._col_Url->text(), "http://");
        EXPECT_EQ(form._col_DownloadFolder->text().toStdString(), GetTempDir());
        form._col_Url->setText("http://example.com");
    });
    // An address without a path is all Path.
    EXPECT_EQ(values, (TStringList{"Type=4", "DownloadFolder=" + GetTempDir(), "Path=http://example.com"}));
}

TEST(HttpSourceForm, Validation)
{
    struct Case {
        const char *url;
        const char *folder;
        const char *message; // "": accepted
    };
    for (const Case &c : {
             Case{"", "/down", "Url must be filled."},
             Case{"http://", "/down", "Url is invalid."},
             Case{"ftp://example.com/a.txt", "/down", "Url is invalid."},
             Case{"http:/example.com", "/down", "Url is invalid."},
             Case{"http://example.com/a/b/c.txt?x=1", "/down", ""},
             Case{"HTTPS://example.com/", "/down", ""},
             Case{"http://bob:s3cret@127.0.0.1:8080/file/a.txt", "/down", ""},
             Case{"http://localhost/a.txt", "/down", ""},
             Case{"http://[::1]:8080/a.txt", "/down", ""},
             Case{"%const_Site%/a.txt", "/down", ""},
             Case{"http://example.com/", "", "Download folder must be filled."},
             Case{"http://example.com/", "/down/*", "Download folder is invalid."},
             Case{"http://example.com/", "/down/%const_Day%", ""},
         }) {
        auto form = qvtest::shownEditor<TfrmHttpSource>(HttpType, {std::string("DownloadFolder=") + c.folder});
        form->_col_Url->setText(c.url);
        form->_col_DownloadFolder->setText(c.folder);
        ScopedPrompts prompts;
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.url << " " << c.folder;
    }
}

TEST(HttpSourceForm, TestDownloadsTheAddressAndListsTheFile)
{
    qvtest::HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", "a;b");
    qvtest::TempDir dir;
    auto form = qvtest::shownEditor<TfrmHttpSource>(HttpType, {"DownloadFolder=" + (dir / "down").string()});
    form->_col_Url->setText(QString::fromStdString(server.url("/file/report.csv")));
    std::string caption;
    auto progress = qvtest::closeProgressWhenDone(&caption);
    qvtest::ResultList result;
    auto list = qvtest::readResultList(result);
    form->TestItem();
    EXPECT_EQ(caption, "Testing http source");
    EXPECT_EQ(result.caption, "1 matching file");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].Values("Name"), "report.csv");
    EXPECT_EQ(qvtest::readFile(dir / "down/report.csv"), "a;b");
}

TEST(HttpSourceForm, TheWindowEndsJustBelowTheDownloadFolder)
{
    auto form = qvtest::shownEditor<TfrmHttpSource>(HttpType, {});
    EXPECT_LE(qvtest::bandAboveButtonBar(*form, *form->_col_DownloadFolder), 16);
}
