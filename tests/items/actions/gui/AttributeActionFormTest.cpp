/*
 * Checks the editor of the file attribute action: stored values surviving the dialog, a new item's
 * values, validation, and a test run over a temporary folder. Each attribute is a three-state box.
 * As the first test shows, a stored 1 shows as ticked, 0 as unticked and -1 as partly ticked.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "items/actions/gui/AttributeActionForm.h"
#include "platform/FileAttributes.h"

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The controls LintForm checks on this form.
const std::vector<std::string> Fields = {"AttributeArchive", "AttributeSystem", "AttributeHidden", "AttributeReadonly"};

} // namespace

TEST(AttributeActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // AttributeSystem=-1 is expected to show as PartiallyChecked below, and Archive=1 and
    // Readonly=1 as Checked.
    const TStringList stored{"Type=4",          "AttributeArchive=1",      "AttributeSystem=-1",
                             "AttributeHidden=0", "AttributeReadonly=1", "FilterAttributesEnabled=1"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmAttributeAction>(values, TActionType::Attributes, [](TfrmAttributeAction &form) {
        EXPECT_EQ(qvtest::LintForm(form, Fields), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify file attribute action");
        EXPECT_EQ(form._col_AttributeArchive->checkState(), Qt::Checked);
        EXPECT_EQ(form._col_AttributeSystem->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(form._col_AttributeHidden->checkState(), Qt::Unchecked);
        EXPECT_EQ(form._col_AttributeReadonly->checkState(), Qt::Checked);
        // A click goes round the three states.
        for (int k = 0; k < 3; ++k)
            form._col_AttributeSystem->click();
        form.SaveButton->click();
    }));
    // The three clicks bring the box back to its loaded state, so saving writes back exactly what
    // was loaded.
    EXPECT_EQ(values, stored);
}

TEST(AttributeActionForm, ANewItemKeepsEveryAttributeUntilOneIsChosen)
{
    TStringList values{"Type=4"};
    // Index -1 opens the editor as for a new item.
    EXPECT_TRUE(qvtest::editItem<TfrmAttributeAction>(
        values, TActionType::Attributes,
        [](TfrmAttributeAction &form) {
            qvtest::ScopedPrompts prompts;
            prompts.Expect(TMessageKind::Error, "At least one attribute has to be specified.",
                           ModalOk);
            // Three clicks go round the states and back to the starting one, where every attribute
            // is still -1, so the first save is refused with the expected error.
            form._col_AttributeHidden->click();
            form._col_AttributeHidden->click();
            form._col_AttributeHidden->click();
            form.SaveButton->click();
            // A refused save leaves the dialog open, so the form can still be changed and saved
            // again.
            EXPECT_TRUE(form.isVisible());
            form._col_AttributeHidden->setCheckState(Qt::Unchecked);
            form.SaveButton->click();
        },
        -1));
    // Only Hidden was changed, to 0; every other attribute is saved as -1.
    EXPECT_EQ(values, (TStringList{"Type=4", "AttributeArchive=-1", "AttributeSystem=-1", "AttributeHidden=0",
                                   "AttributeReadonly=-1"}));
}

TEST(AttributeActionForm, Validation)
{
    const char *const noneChosen = "At least one attribute has to be specified.";
    struct Case {
        const char *archive, *system, *hidden, *readonly;
        const char *message;
    };
    // Four times -1 is refused; any single 0 or 1, as in the other three cases, is accepted.
    for (const Case &c : {Case{"-1", "-1", "-1", "-1", noneChosen}, Case{"0", "-1", "-1", "-1", ""},
                          Case{"-1", "-1", "-1", "1", ""}, Case{"1", "0", "1", "0", ""}}) {
        auto form = qvtest::shownForm<TfrmAttributeAction>(
            TActionType::Attributes, {std::string("AttributeArchive=") + c.archive, std::string("AttributeSystem=") + c.system,
                                      std::string("AttributeHidden=") + c.hidden,
                                      std::string("AttributeReadonly=") + c.readonly});
        EXPECT_EQ(qvtest::validationMessage(*form), c.message)
            << c.archive << " " << c.system << " " << c.hidden << " " << c.readonly;
    }
}

TEST(AttributeActionForm, TestShowsAndSetsTheNewAttributes)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    // Only the read-only attribute is given, so the others keep their default.
    auto form = qvtest::shownForm<TfrmAttributeAction>(TActionType::Attributes, {"AttributeReadonly=1"});
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
    EXPECT_EQ(run.columns.back(), "New attributes");
    ASSERT_EQ(run.rows.size(), 1u);
    // The one file in the folder gets ExecutionResult "1", and its new attributes include "R".
    EXPECT_EQ(run.rows[0].Values("ExecutionResult"), "1");
    EXPECT_NE(run.rows[0].Values("NewAttributes").find('R'), std::string::npos);
    EXPECT_TRUE(run.viewFile);
    EXPECT_NE(GetFileAttributes((dir / "in/a.txt").string()) & 0x01, 0);
}
