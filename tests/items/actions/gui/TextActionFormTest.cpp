/*
 * Checks the text replacement dialog: stored values round-trip, a new item gets defaults and needs
 * find text, and a test run replaces text in a file and counts the replacements. The form's Find,
 * Replace, CaseSensitive and MatchType fields are stored as Path, PathReplace, PathCaseSensitive
 * and PathMatchType.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "items/actions/gui/TextActionForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Field names LintForm expects; the stored keys differ and use the Path prefix.
const std::vector<std::string> Fields = {"Find", "Replace", "CaseSensitive", "MatchType"};

} // namespace

TEST(TextActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // Both texts hold a constant reference, and PathMatchType=3 loads into the third match type
    // button.
    const TStringList stored{"Type=9", "Path=(\\d+)-%const_Code%", "PathReplace=$1/%const_Suffix%",
                             "PathCaseSensitive=1", "PathMatchType=3"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmTextAction>(values, TActionType::TextReplace, [](TfrmTextAction &form) {
        EXPECT_EQ(qvtest::LintForm(form, Fields), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify text action");
        EXPECT_EQ(form._col_Find->text(), "(\\d+)-%const_Code%");
        EXPECT_EQ(form._col_Replace->text(), "$1/%const_Suffix%");
        EXPECT_TRUE(form._col_CaseSensitive->isChecked());
        EXPECT_TRUE(form._col_MatchType_val_3->isChecked());
        TStringList used;
        form.CollectUsedConstants(used);
        // Constants from the find text come first, then those from the replace text.
        EXPECT_EQ(used, (TStringList{"Code", "Suffix"}));
        // Choosing another match type and then the stored one again restores the loaded state
        // before saving.
        form._col_MatchType_val_1->click();
        form._col_MatchType_val_3->click();
        form.SaveButton->click();
    }));
    EXPECT_EQ(values, stored);
}

TEST(TextActionForm, ANewItemMatchesWildcardsIgnoringCaseAndNeedsAFindText)
{
    TStringList values{"Type=9"};
    EXPECT_TRUE(qvtest::editItem<TfrmTextAction>(
        values, TActionType::TextReplace,
        [](TfrmTextAction &form) {
            EXPECT_TRUE(form._col_MatchType_val_2->isChecked());
            EXPECT_EQ(qvtest::validationMessage(form), "Text replacement - Text to find must be filled.");
            form._col_Find->setText("a*c");
            form.SaveButton->click();
        },
        -1));
    // An empty replace text leaves no PathReplace entry; the defaults are case-insensitive
    // matching with match type 2.
    EXPECT_EQ(values, (TStringList{"Type=9", "Path=a*c", "PathCaseSensitive=0", "PathMatchType=2"}));
}

TEST(TextActionForm, TestReplacesAndCountsInEachFile)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "AB ab aB");
    auto form = qvtest::shownForm<TfrmTextAction>(TActionType::TextReplace,
                                                  {"Path=ab", "PathReplace=x", "PathMatchType=1"});
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
    EXPECT_EQ(run.progressCaption, "Testing text action");
    EXPECT_EQ(run.columns.back(), "Replacements");
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].Values("Replacements"), "3");
    EXPECT_EQ(qvtest::fileTree(dir / "in"), (std::map<std::string, std::string>{{"a.txt", "x x x"}}));
}
