/*
 * Drives the zip action's edit dialog through the shared item harness. The tests cover a round
 * trip of stored values, the values a new item gets, path validation, the browse dialog and a Test
 * run that writes a real archive. Each test builds the form with editItem or shownForm, works on
 * its widgets, and compares the resulting string list or what a watched modal dialog showed. A
 * modal dialog is handled by an OnModal watcher, so the watcher must exist before the click that
 * opens the dialog, because that click blocks until the dialog closes.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "framework/zip/ZipFile.h"
#include "items/actions/gui/ZipActionForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;

TEST(ZipActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // Besides the two fields that LintForm checks, the list carries Type and the file filter keys,
    // so the round trip also checks that those keys come back unchanged.
    const TStringList stored{"Type=6", "Path=/backup/%const_Stamp%.zip", "Append=1", "FilterFilenameEnabled=1",
                             "FilterFilename=*.txt"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmZipAction>(values, TActionType::Zip, [](TfrmZipAction &form) {
        // LintForm returns a list of complaints about the named fields, and a clean form gives an
        // empty list.
        EXPECT_EQ(qvtest::LintForm(form, {"ZipFile", "Append"}), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify zip action");
        EXPECT_EQ(form.HelpContext, 26);
        EXPECT_EQ(form._col_ZipFile->text(), "/backup/%const_Stamp%.zip");
        EXPECT_TRUE(form._col_Append->isChecked());
        // Two clicks leave Append as it was loaded, so the save must still reproduce the stored
        // list exactly.
        form._col_Append->click();
        form._col_Append->click();
        form.SaveButton->click();
    }));
    // Comparing whole lists checks both the order and the text of every key.
    EXPECT_EQ(values, stored);

    TStringList used;
    // A second form, built without EditItem, reports the constants its values use: %const_Stamp%
    // in the path yields the bare name Stamp.
    auto form = qvtest::shownForm<TfrmZipAction>(TActionType::Zip, stored);
    form->CollectUsedConstants(used);
    EXPECT_EQ(used, TStringList{"Stamp"});
}

TEST(ZipActionForm, ANewItemDoesNotAppend)
{
    // A new item starts with only its Type; the index -1 passed below marks it as new.
    TStringList values{"Type=6"};
    EXPECT_TRUE(qvtest::editItem<TfrmZipAction>(
        values, TActionType::Zip,
        [](TfrmZipAction &form) {
            form._col_ZipFile->setText("/backup/all.zip");
            form.SaveButton->click();
        },
        -1));
    // Append=0 is written even though the box was never touched, and it follows Path.
    EXPECT_EQ(values, (TStringList{"Type=6", "Path=/backup/all.zip", "Append=0"}));
}

TEST(ZipActionForm, Validation)
{
    // Every rejected path that is not empty shares this one message.
    const char *const invalid = "Zip file - Path is invalid.";
    struct Case {
        const char *path;
        const char *message; // "": accepted
    };
    // Only the empty path gets the "must be filled" message. A trailing slash, * or ?, or a tab is
    // invalid, while a bare name, a colon and a %const_% name without an extension are accepted.
    for (const Case &c : {
             Case{"", "Zip file - Path must be filled."},
             Case{"/backup/all.zip", ""},
             Case{"backup", ""},
             // ":" is an ordinary character of a name here.
             Case{"c:all.zip", ""},
             Case{"/backup/", invalid},
             Case{"/backup/*.zip", invalid},
             Case{"/backup/a?.zip", invalid},
             Case{"/backup/a\tb.zip", invalid},
             Case{"/backup/%const_Name%", ""},
         }) {
        // Each case gets a fresh shown form whose only value is Path.
        auto form = qvtest::shownForm<TfrmZipAction>(TActionType::Zip, {std::string("Path=") + c.path});
        // validationMessage gives "" for an accepted form, and the path is streamed to show which
        // case failed.
        EXPECT_EQ(qvtest::validationMessage(*form), c.message) << c.path;
    }
}

TEST(ZipActionForm, BrowseOffersZipFilesFromTheCurrentFolder)
{
    // The stored path points into an empty temp folder, and the dialog is expected to open there.
    qvtest::TempDir dir;
    auto form = qvtest::shownForm<TfrmZipAction>(TActionType::Zip, {"Path=" + (dir / "old.zip").string()});
    std::string title, folder, filter;
    auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        title = dialog->windowTitle().toStdString();
        folder = dialog->directory().absolutePath().toStdString();
        filter = dialog->selectedNameFilter().toStdString();
        // The file is chosen and then accepted through the accept slot, which closes the modal
        // dialog so the click returns.
        dialog->selectFile(QString::fromStdString((dir / "new.zip").string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form->btnZipFile->click();
    EXPECT_EQ(title, "Zip file");
    EXPECT_EQ(folder, dir.path().string());
    // The filter lists the extension in both cases.
    EXPECT_EQ(filter, "Zip files (*.zip *.ZIP)");
    EXPECT_EQ(form->_col_ZipFile->text().toStdString(), (dir / "new.zip").string());
}

// The archive is written by the action: the dialog saves under a name that may
// not exist yet, or chooses an existing archive to append to without asking to
// replace it.
TEST(ZipActionForm, BrowseTakesANewOrAnExistingArchiveName)
{
    // old.zip exists (empty) while new.zip does not, so the two passes cover both an existing name
    // and a new one.
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "old.zip", "");
    for (const char *name : {"new.zip", "old.zip"}) {
        // The starting path lies in the same folder, so the dialog opens there and a typed bare
        // name resolves into it.
        auto form = qvtest::shownForm<TfrmZipAction>(TActionType::Zip, {"Path=" + (dir / "other.zip").string()});
        std::string button;
        auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [&](QWidget *w) {
            auto *dialog = static_cast<QFileDialog *>(w);
            auto *box = dialog->findChild<QDialogButtonBox *>();
            // When there are no buttons the text stays empty, so the expectation fails rather than
            // indexing an empty list.
            button = box->buttons().isEmpty() ? "" : box->buttons().first()->text().toStdString();
            // The name is typed into the dialog's file name edit and confirmed with Return, as a
            // user would, which replaces any preset name.
            auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        form->btnZipFile->click();
        // The "&" is the accelerator marker, so the first button reads Save in both passes, for
        // the new name and the existing one.
        EXPECT_EQ(button, "&Save") << name;
        EXPECT_EQ(form->_col_ZipFile->text().toStdString(), (dir / name).string());
    }
}

TEST(ZipActionForm, TestWritesTheArchiveAndShowsItsName)
{
    qvtest::TempDir dir;
    // One file sits in a subfolder, so the archive count shows whether subfolders were taken in.
    qvtest::writeFile(dir / "in/a.txt", "a");
    qvtest::writeFile(dir / "in/sub/b.txt", "b");
    // The path has no extension, and the results and the archive on disk are expected under this
    // path plus ".zip".
    const std::string archive = (dir / "out/all").string();
    auto form = qvtest::shownForm<TfrmZipAction>(TActionType::Zip, {"Path=" + archive});
    // The output folder is created before the run that writes the archive into it.
    std::filesystem::create_directories(dir / "out");
    // The input folder is handed to the Test run as the place its files come from.
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, (std::vector<std::string>{"Include subfolders", "Keep folder structure", "Keep root folder"}));
    EXPECT_EQ(run.progressCaption, "Testing zip action");
    EXPECT_EQ(run.columns.back(), "Zip file");
    // One row per input file.
    ASSERT_EQ(run.rows.size(), 2u);
    EXPECT_EQ(run.rows[0].Values("ZipFile"), archive + ".zip");
    TZipFile zip;
    ASSERT_TRUE(zip.LoadFromFile(archive + ".zip"));
    // Both files, including the one from the subfolder, end up in the archive.
    EXPECT_EQ(zip.Count(), 2);
}
