/*
 * Checks the delete action dialog. Stored values must round-trip unchanged, and a new item must
 * get its defaults. The RemoveCurrent and Retry boxes must enable their dependent controls, and
 * the retry edits must be validated only while Retry is ticked. A test run must delete the
 * filtered files and remove the folders they leave empty. The filter entries are not form fields,
 * but they travel in the same value list and must come back unchanged.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "items/actions/gui/DeleteActionForm.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

namespace {

// Field names LintForm expects the form to bind; the stored keys use the same names.
const std::vector<std::string> Fields = {"RemoveCurrent", "RemoveParent", "RemoveEmptySubfolders",
                                         "Retry",         "RetryCount",   "RetryDelay"};

} // namespace

TEST(DeleteActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    const TStringList stored{"Type=3",         "RemoveCurrent=1", "RemoveParent=1", "RemoveEmptySubfolders=1",
                             "Retry=1",        "RetryCount=12",   "RetryDelay=30",  "FilterFilenameEnabled=1",
                             "FilterFilename=*.tmp"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmDeleteAction>(values, TActionType::Delete, [](TfrmDeleteAction &form) {
        EXPECT_EQ(qvtest::LintForm(form, Fields), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify delete action");
        EXPECT_TRUE(form._col_RemoveParent->isChecked());
        EXPECT_TRUE(form._col_RemoveEmptySubfolders->isChecked());
        EXPECT_EQ(form._col_RetryCount->text(), "12");
        EXPECT_EQ(form._col_RetryDelay->text(), "30");
        // Two clicks restore the loaded state, so the save must write exactly the stored list,
        // filter mask included.
        form._col_RemoveParent->click();
        form._col_RemoveParent->click();
        form.SaveButton->click();
    }));
    EXPECT_EQ(values, stored);
}

TEST(DeleteActionForm, ANewItemGetsTheDefaultsAndTheBoxesGovernTheirControls)
{
    TStringList values{"Type=3"};
    EXPECT_TRUE(qvtest::editItem<TfrmDeleteAction>(
        values, TActionType::Delete,
        [](TfrmDeleteAction &form) {
            EXPECT_EQ(form.HelpContext, 23);
            // With RemoveCurrent and Retry unticked on a new item, all four dependent controls
            // start disabled.
            for (QWidget *dependent : std::initializer_list<QWidget *>{form._col_RemoveParent, form._col_RemoveEmptySubfolders,
                                                                       form._col_RetryCount, form._col_RetryDelay})
                EXPECT_FALSE(dependent->isEnabled()) << dependent->objectName().toStdString();
            // RemoveCurrent enables only the two folder boxes; the retry edits wait for Retry
            // itself.
            form._col_RemoveCurrent->click();
            EXPECT_TRUE(form._col_RemoveParent->isEnabled());
            EXPECT_TRUE(form._col_RemoveEmptySubfolders->isEnabled());
            EXPECT_FALSE(form._col_RetryCount->isEnabled());
            form._col_Retry->click();
            EXPECT_TRUE(form._col_RetryCount->isEnabled());
            EXPECT_TRUE(form._col_RetryDelay->isEnabled());
            // Retry is unticked again before saving, yet the list still gets RetryCount=3 and
            // RetryDelay=5, so the disabled edits keep and save their default values.
            form._col_Retry->click();
            form.SaveButton->click();
        },
        -1));
    EXPECT_EQ(values, (TStringList{"Type=3", "RemoveCurrent=1", "RemoveParent=0", "RemoveEmptySubfolders=0", "Retry=0",
                                   "RetryCount=3", "RetryDelay=5"}));
}

TEST(DeleteActionForm, Validation)
{
    struct Case {
        bool retry;
        const char *count;
        const char *delay;
        const char *message; // "": accepted
    };
    // While Retry is ticked, both edits need an integer of 0 or more; 0 attempts and a 9999 second
    // delay pass, so no upper bound applies.
    for (const Case &c : {
             Case{true, "", "5", "Retry if in use - Retry attempts must be filled."},
             Case{true, "-1", "5", "Retry if in use - Retry attempts cannot be less than \"0\"."},
             Case{true, "3", "-1", "Retry if in use - Delay between retries - seconds cannot be less than \"0\"."},
             Case{true, "3", "x", "Retry if in use - Delay between retries - seconds must contain an integer number."},
             Case{true, "0", "9999", ""},
             // Without Retry the edits need no value.
             Case{false, "", "", ""},
         }) {
        // Only Retry comes from stored values; the two edits are set directly so that empty text
        // can be tested.
        auto form = qvtest::shownForm<TfrmDeleteAction>(TActionType::Delete, {std::string("Retry=") + (c.retry ? "1" : "0")});
        form->_col_RetryCount->setText(c.count);
        form->_col_RetryDelay->setText(c.delay);
        EXPECT_EQ(qvtest::validationMessage(*form), c.message) << c.count << " " << c.delay;
    }
}

TEST(DeleteActionForm, TestDeletesTheFilesAndTheFoldersTheyLeftEmpty)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/keep.txt", "k");
    qvtest::writeFile(dir / "in/sub/a.tmp", "a");
    // Only *.tmp files match, so sub/a.tmp is deleted and keep.txt stays; RemoveCurrent then
    // removes sub, which that deletion left empty, while in still holds keep.txt.
    auto form = qvtest::shownForm<TfrmDeleteAction>(
        TActionType::Delete, {"RemoveCurrent=1", "FilterFilenameEnabled=1", "FilterFilename=*.tmp"});
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
    EXPECT_EQ(run.progressCaption, "Testing delete action");
    EXPECT_EQ(run.columns, (std::vector<std::string>{" ", "Folder", "Filename", "Size", "Date", "Attributes"}));
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].Values("ExecutionResult"), "1");
    // The file is gone: nothing to view.
    EXPECT_FALSE(run.viewFile);
    // The tree of the whole temporary folder lists only in/keep.txt.
    EXPECT_EQ(qvtest::fileTree(dir.path()), (std::map<std::string, std::string>{{"in/keep.txt", "k"}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "in/sub"));
}
