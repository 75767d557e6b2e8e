/*
 * Tests the folder source dialog through two local helpers: shownForm builds and shows the form
 * directly for type 1, and edited runs EditItem and clicks Save after the given edits. The tests
 * cover a round trip of stored values, the values a new item gets, controls that follow their
 * checkboxes, validation with the expected error prompts, a Test run over a temp folder and the
 * browse button. Prompts are checked with ScopedPrompts, which expects each named error and
 * answers it with OK.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"
#include "engine/gui/ItemTestWindows.h"

#include "items/sources/gui/FolderSourceForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The widget field names that LintForm is asked to check.
const std::vector<std::string> Fields = {"Folder", "IncludeSubfolders", "KeepFolderStructure", "KeepRootFolder",
                                         "ExcludeFoldersEnabled", "ExcludeFolders", "ExcludeFoldersCaseSensitive",
                                         "ExcludeFoldersRegEx"};

// The dialog as EditItem shows it, for a test that works on it directly.
std::unique_ptr<TfrmFolderSource> shownForm(const TStringList &values)
{
    auto form = std::make_unique<TfrmFolderSource>();
    // The type number also passed to EditItem in edited and stored as Type=1. It is set before
    // InitForm, and the values are loaded only after it.
    form->ItemType = 1;
    form->InitForm();
    form->LoadFromValues(values);
    form->show();
    return form;
}

// Runs EditItem, letting edit work on the dialog before Save.
TStringList edited(TStringList values, const std::function<void(TfrmFolderSource &)> &edit)
{
    // Unlike the shared editedItem, nothing clears Saved before Save, so each edit given here
    // changes a widget first.
    auto watch = qvtest::OnModal(qvtest::isA<TfrmFolderSource>(), [&](QWidget *w) {
        auto *form = static_cast<TfrmFolderSource *>(w);
        edit(*form);
        form->SaveButton->click();
    });
    EXPECT_TRUE(TJobItemForm::EditItem<TfrmFolderSource>(nullptr, values, 0, 1, false));
    return values;
}

} // namespace

TEST(FolderSourceForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // The exclude masks are stored one per line, separated by \r\n.
    const TStringList stored{"Type=1",
                             "Path=/data/in",
                             "IncludeSubfolders=0",
                             "KeepFolderStructure=1",
                             "KeepRootFolder=0",
                             "ExcludeFoldersEnabled=1",
                             "ExcludeFolders=*/tmp\r\n*/cache",
                             "ExcludeFoldersCaseSensitive=1",
                             "ExcludeFoldersRegex=1",
                             "FilterFilenameEnabled=1",
                             "FilterFilename=*.txt"};
    const TStringList values = edited(stored, [](TfrmFolderSource &form) {
        EXPECT_TRUE(qvtest::LintForm(form, Fields).empty());
        EXPECT_EQ(form.windowTitle(), "Modify folder source");
        EXPECT_EQ(form._col_Folder->text(), "/data/in");
        EXPECT_FALSE(form._col_IncludeSubfolders->isChecked());
        EXPECT_TRUE(form._col_KeepFolderStructure->isChecked());
        EXPECT_FALSE(form._col_KeepRootFolder->isChecked());
        EXPECT_TRUE(form._col_ExcludeFoldersEnabled->isChecked());
        EXPECT_TRUE(form._col_ExcludeFoldersCaseSensitive->isChecked());
        // The widget name ends in RegEx while the stored key is ExcludeFoldersRegex.
        EXPECT_TRUE(form._col_ExcludeFoldersRegEx->isChecked());
        // An edit undone still lets the dialog save.
        form._col_IncludeSubfolders->click();
        form._col_IncludeSubfolders->click();
    });
    EXPECT_EQ(values, stored);
}

TEST(FolderSourceForm, ANewItemGetsTheDefaults)
{
    const TStringList values = edited({"Type=1"}, [](TfrmFolderSource &form) {
        EXPECT_TRUE(form._col_KeepRootFolder->isEnabled());
        EXPECT_FALSE(form._col_ExcludeFolders->isEnabled());
        form._col_Folder->setText("/data/in");
    });
    // IncludeSubfolders, KeepFolderStructure and KeepRootFolder default to 1. No ExcludeFolders or
    // filter keys are written for the empty texts.
    EXPECT_EQ(values, (TStringList{"Type=1", "Path=/data/in", "IncludeSubfolders=1", "KeepFolderStructure=1",
                                   "KeepRootFolder=1", "ExcludeFoldersEnabled=0", "ExcludeFoldersCaseSensitive=0",
                                   "ExcludeFoldersRegex=0"}));
}

TEST(FolderSourceForm, OptionsFollowTheBoxesTheyDependOn)
{
    auto form = shownForm({"Path=/in"});
    // Unticking KeepFolderStructure, which is on by default, disables KeepRootFolder.
    form->_col_KeepFolderStructure->click();
    EXPECT_FALSE(form->_col_KeepRootFolder->isEnabled());
    // A click on the caption of the exclude group ticks its box.
    const QPoint caption(form->gbxExcludeFolders->fontMetrics().horizontalAdvance("      Exc"),
                         form->gbxExcludeFolders->fontMetrics().height() / 2);
    QTest::mouseClick(form->gbxExcludeFolders, Qt::LeftButton, {}, caption);
    EXPECT_TRUE(form->_col_ExcludeFoldersEnabled->isChecked());
    EXPECT_TRUE(form->_col_ExcludeFolders->isEnabled());
    EXPECT_TRUE(form->_col_ExcludeFoldersRegEx->isEnabled());
}

TEST(FolderSourceForm, Validation)
{
    struct Case {
        const char *folder;
        bool exclude;
        const char *masks;
        const char *message; // "": accepted
    };
    // Wildcards make a path invalid unless they come after a %const_% name, and a colon is
    // allowed. Exclusion switched on with no masks needs its masks filled.
    for (const Case &c : {Case{"", false, "", "Folder - Path must be filled."},
                          Case{"/data/*", false, "", "Folder - Path is invalid."},
                          Case{"/data/in?", false, "", "Folder - Path is invalid."},
                          Case{"/data/%const_Day%/*", false, "", ""},
                          Case{"/data/in:2", false, "", ""},
                          Case{"/data/in", true, "", "Exclude folders - Folder masks, one a line must be filled."},
                          Case{"/data/in", true, "*/tmp", ""}}) {
        auto form = shownForm({std::string("Path=") + c.folder,
                               std::string("ExcludeFoldersEnabled=") + (c.exclude ? "1" : "0"),
                               std::string("ExcludeFolders=") + c.masks});
        // An accepted case expects no prompt, so any prompt that shows up unexpectedly makes the
        // test fail.
        ScopedPrompts prompts;
        if (*c.message)
            prompts.Expect(TMessageKind::Error, c.message, ModalOk);
        // TryValidateAll returns true only when no error was reported.
        EXPECT_EQ(form->TryValidateAll(), !*c.message) << c.folder;
    }
}

TEST(FolderSourceForm, TestListsTheFilesOfTheFolderThatPassTheFilter)
{
    qvtest::TempDir dir;
    // b.log fails the *.txt filter, and c.txt is found only because subfolders are included.
    qvtest::writeFile(dir / "in/a.txt", "a");
    qvtest::writeFile(dir / "in/b.log", "b");
    qvtest::writeFile(dir / "in/sub/c.txt", "c");
    auto form = shownForm({"Path=" + (dir / "in").string(), "IncludeSubfolders=1", "FilterFilenameEnabled=1",
                           "FilterFilename=*.txt"});
    std::string caption;
    auto progress = qvtest::closeProgressWhenDone(&caption);
    qvtest::ResultList result;
    auto list = qvtest::readResultList(result);
    form->TestItem();
    EXPECT_EQ(caption, "Testing folder source");
    EXPECT_EQ(result.caption, "2 matching files");
    ASSERT_EQ(result.rows.size(), 2u);
    // The Folder column ends with a separator, and the subfolder's file has its own folder path.
    EXPECT_EQ(result.rows[0].Values("Folder"), (dir / "in").string() + "/");
    EXPECT_EQ(result.rows[0].Values("Name"), "a.txt");
    EXPECT_EQ(result.rows[1].Values("Folder"), (dir / "in/sub").string() + "/");
    EXPECT_EQ(result.rows[1].Values("Name"), "c.txt");
    // Size is the byte count of the content "c".
    EXPECT_EQ(result.rows[1].Values("Size"), "1");
}

TEST(FolderSourceForm, BrowseButtonPutsTheChosenFolderIntoTheEdit)
{
    qvtest::TempDir dir;
    std::filesystem::create_directories(dir / "chosen");
    auto form = shownForm({"Path=" + dir.path().string()});
    std::string title;
    // chooseFolder answers the folder picker with the given path and records the picker's title.
    auto folder = qvtest::chooseFolder((dir / "chosen").string(), {}, nullptr, &title);
    form->btnFolder->click();
    EXPECT_EQ(title, "Folder");
    EXPECT_EQ(form->_col_Folder->text().toStdString(), (dir / "chosen").string());
    // Saved stays false after browsing, just as after any other change to the dialog.
    EXPECT_FALSE(form->Saved);
}
