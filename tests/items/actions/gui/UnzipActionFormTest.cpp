/*
 * Checks the unzip action dialog, which uses two filters. The usual file filter picks the
 * archives, and a separate entry filter, stored under ZIP_-prefixed keys and held in
 * ZipFilterValues, picks the entries to extract. The entry filter is edited in its own
 * TfrmFileFilter dialog and shown in its own summary label. A test run builds an archive and
 * checks that only matching entries are extracted.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "engine/gui/FileFilterForm.h"
#include "framework/zip/ZipFile.h"
#include "items/actions/gui/UnzipActionForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qv;

TEST(UnzipActionForm, StoredValuesAndTheEntryFilterGoThroughTheDialogUnchanged)
{
    // The ZIP_ entries belong to the entry filter, and its mask holds a constant reference, so
    // both filters and the path have to survive the round trip.
    const TStringList stored{"Type=7",
                             "Path=/out/%const_Sub%",
                             "KeepFolderStructure=0",
                             "FilterFilenameEnabled=1",
                             "FilterFilename=*.zip",
                             "ZIP_FilterFilenameEnabled=1",
                             "ZIP_FilterFilename=docs/%const_Kind%*",
                             "ZIP_FilterAttributesEnabled=1"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmUnzipAction>(values, TActionType::Unzip, [](TfrmUnzipAction &form) {
        EXPECT_EQ(qvtest::LintForm(form, {"ExtractionFolder", "KeepFolderStructure"}), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify unzip action");
        EXPECT_EQ(form._col_ExtractionFolder->text(), "/out/%const_Sub%");
        EXPECT_FALSE(form._col_KeepFolderStructure->isChecked());
        EXPECT_EQ(form.ZipFilterValues.Values("ZIP_FilterFilename"), "docs/%const_Kind%*");
        TStringList used;
        form.CollectUsedConstants(used);
        // Constants come from the extraction path first and then from the entry filter mask.
        EXPECT_EQ(used, (TStringList{"Sub", "Kind"}));
        form._col_KeepFolderStructure->click();
        form._col_KeepFolderStructure->click();
        form.SaveButton->click();
    }));
    EXPECT_EQ(values, stored);
}

TEST(UnzipActionForm, ANewItemKeepsTheFolderStructureAndHasNoEntryFilter)
{
    TStringList values{"Type=7"};
    EXPECT_TRUE(qvtest::editItem<TfrmUnzipAction>(
        values, TActionType::Unzip,
        [](TfrmUnzipAction &form) {
            form._col_ExtractionFolder->setText("/out");
            form.SaveButton->click();
        },
        -1));
    // A new item saves KeepFolderStructure=1 and no ZIP_ entries when the entry filter is never
    // opened.
    EXPECT_EQ(values, (TStringList{"Type=7", "Path=/out", "KeepFolderStructure=1"}));
}

TEST(UnzipActionForm, TheEntryFilterHasItsOwnDialogAndSummary)
{
    TStringList values{"Type=7", "Path=/out", "FilterFilenameEnabled=1", "FilterFilename=*.zip",
                       "ZIP_FilterFilenameEnabled=1", "ZIP_FilterFilename=*.txt"};
    EXPECT_TRUE(qvtest::editItem<TfrmUnzipAction>(values, TActionType::Unzip, [](TfrmUnzipAction &form) {
        EXPECT_NE(form.lblZipFilter->text().indexOf("*.txt"), -1) << form.lblZipFilter->text().toStdString();
        EXPECT_NE(form.lblFileFilter->text().indexOf("*.zip"), -1) << form.lblFileFilter->text().toStdString();
        // Save starts disabled because nothing has changed; the entry filter edit below is the
        // only change before saving.
        EXPECT_FALSE(form.SaveButton->isEnabled());
        // The handler is registered before btnZipFilter is clicked so that it runs when the modal
        // filter dialog opens, edits its mask and saves.
        auto watch = qvtest::OnModal(qvtest::isA<TfrmFileFilter>(), [](QWidget *w) {
            auto *filter = static_cast<TfrmFileFilter *>(w);
            auto *mask = filter->findChild<QLineEdit *>("_col_Filename");
            ASSERT_TRUE(mask);
            EXPECT_EQ(mask->text(), "*.txt");
            // The entry filter tests attributes and dates as well.
            EXPECT_TRUE(filter->gbxAttributes->isVisibleTo(filter));
            mask->setText("docs/*.md");
            filter->SaveButton->click();
        });
        form.btnZipFilter->click();
        EXPECT_NE(form.lblZipFilter->text().indexOf("docs/*.md"), -1) << form.lblZipFilter->text().toStdString();
        form.SaveButton->click();
    }));
    // Only the entry filter changed; the file filter for the archives keeps *.zip.
    EXPECT_EQ(values.Values("ZIP_FilterFilename"), "docs/*.md");
    EXPECT_EQ(values.Values("FilterFilename"), "*.zip");
}

TEST(UnzipActionForm, Validation)
{
    const char *const invalid = "Extraction folder - Path is invalid.";
    struct Case {
        const char *path;
        const char *message; // "": accepted
    };
    // An empty path fails, and a drive-style "c:out" passes; an asterisk or a line break makes a
    // path invalid, while a constant reference followed by an asterisk passes.
    for (const Case &c : {
             Case{"", "Extraction folder - Path must be filled."},
             Case{"/out/", ""},
             Case{"c:out", ""},
             Case{"/out/*", invalid},
             Case{"/out/a\nb", invalid},
             Case{"%const_Where%*", ""},
         }) {
        auto form = qvtest::shownForm<TfrmUnzipAction>(TActionType::Unzip, {std::string("Path=") + c.path});
        EXPECT_EQ(qvtest::validationMessage(*form), c.message) << c.path;
    }
}

TEST(UnzipActionForm, TestExtractsTheEntriesThatPassTheEntryFilter)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "a");
    qvtest::writeFile(dir / "b.log", "b");
    {
        // The archive gets a.txt under docs/ and b.log at its root, so the entry filter has one
        // entry to take and one to skip.
        TZipFile zip;
        zip.AddFromFile((dir / "a.txt").string(), "docs/", 0x20, 0x5A210000);
        zip.AddFromFile((dir / "b.log").string(), "", 0x20, 0x5A210000);
        std::filesystem::create_directories(dir / "in");
        zip.SaveToFile((dir / "in/pack.zip").string());
    }
    auto form = qvtest::shownForm<TfrmUnzipAction>(
        TActionType::Unzip,
        {"Path=" + (dir / "out").string(), "ZIP_FilterFilenameEnabled=1", "ZIP_FilterFilename=*.txt"});
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
    EXPECT_EQ(run.progressCaption, "Testing unzip action");
    EXPECT_EQ(run.columns.back(), "Unzipped");
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].Values("ExecutionResult"), "1");
    // One row for the one archive reports a single extracted file, and the output keeps the
    // entry's docs/ folder.
    EXPECT_EQ(run.rows[0].Values("Unzipped"), "1 file");
    EXPECT_EQ(qvtest::fileTree(dir / "out"), (std::map<std::string, std::string>{{"docs/a.txt", "a"}}));
}
