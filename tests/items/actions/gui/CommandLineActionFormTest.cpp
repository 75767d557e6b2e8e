/*
 * Checks the editor of the command action: stored values surviving the dialog, the constants it
 * reports, a new item's defaults and validation, and a test run of a shell command. It also checks
 * that labels keep their heights when the window grows. Dialogs worked through qvtest::editItem
 * act on the form and save. The test run goes through qvtest::runActionTest on a temporary folder.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "items/actions/gui/CommandLineActionForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qv;

TEST(CommandLineActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // The %const_...% names sit in both the filter and the command line, so both places count as
    // used constants.
    const TStringList stored{"Type=8", "Path=gzip -k %FILENAME% %const_Level%", "ExitCodeError=0",
                             "FilterFilenameEnabled=1", "FilterFilename=%const_Mask%"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmCommandLineAction>(values, TActionType::Command, [](TfrmCommandLineAction &form) {
        EXPECT_EQ(qvtest::LintForm(form, {"CommandLine", "ExitCodeError"}), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify command action");
        EXPECT_EQ(form.HelpContext, 28);
        EXPECT_EQ(form._col_CommandLine->text(), "gzip -k %FILENAME% %const_Level%");
        EXPECT_FALSE(form._col_ExitCodeError->isChecked());
        TStringList used;
        form.CollectUsedConstants(used);
        // Names are reported without the const_ prefix: the filter's Mask first, then Level from
        // the command.
        EXPECT_EQ(used, (TStringList{"Mask", "Level"}));
        // Two clicks return the box to unticked, so the saved values equal the stored ones.
        form._col_ExitCodeError->click();
        form._col_ExitCodeError->click();
        form.SaveButton->click();
    }));
    EXPECT_EQ(values, stored);
}

TEST(CommandLineActionForm, ANewItemTreatsANonzeroExitCodeAsAnErrorAndNeedsACommand)
{
    TStringList values{"Type=8"};
    EXPECT_TRUE(qvtest::editItem<TfrmCommandLineAction>(
        values, TActionType::Command,
        [](TfrmCommandLineAction &form) {
            // A new item's empty command line is refused until one is typed.
            EXPECT_EQ(qvtest::validationMessage(form), "Command line must be filled.");
            form._col_CommandLine->setText("true");
            EXPECT_EQ(qvtest::validationMessage(form), "");
            form.SaveButton->click();
        },
        -1));
    // A new item saves ExitCodeError=1.
    EXPECT_EQ(values, (TStringList{"Type=8", "Path=true", "ExitCodeError=1"}));
}

TEST(CommandLineActionForm, TestRunsTheCommandForEachFileAndShowsIt)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a b.txt", "a");
    const std::string file = (dir / "in/a b.txt").string();
    auto form = qvtest::shownForm<TfrmCommandLineAction>(TActionType::Command,
                                                         {"Path=sh -c 'cp \"$1\" \"$1.seen\"; exit 3' sh %filename%"});
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
    EXPECT_EQ(run.progressCaption, "Testing command action");
    EXPECT_EQ(run.columns, (std::vector<std::string>{" ", "Message", "Folder", "Filename", "Size", "Date", "Attributes",
                                                     "Command"}));
    ASSERT_EQ(run.rows.size(), 1u);
    // The form was loaded without ExitCodeError, and exit code 3 gives ExecutionResult "0" with
    // the message below.
    EXPECT_EQ(run.rows[0].Values("ExecutionResult"), "0");
    EXPECT_EQ(run.rows[0].Values("ExecutionMessage"), "Command exited with code 3");
    // %filename% is replaced by the path in double quotes, which keeps the space in "a b.txt"
    // inside one argument.
    EXPECT_EQ(run.rows[0].Values("CommandLine"), "sh -c 'cp \"$1\" \"$1.seen\"; exit 3' sh \"" + file + "\"");
    EXPECT_EQ(qvtest::fileTree(dir / "in"), (std::map<std::string, std::string>{{"a b.txt", "a"}, {"a b.txt.seen", "a"}}));
}

TEST(CommandLineActionForm, TheTextsStayWithTheCommandEditWhenTheWindowGrows)
{
    auto form = qvtest::shownForm<TfrmCommandLineAction>(TActionType::Command, {});
    // The window grows by 200 px, and events are processed so the layout can apply the new size
    // before heights are read.
    form->resize(form->width(), form->height() + 200);
    QCoreApplication::processEvents();
    // The command edit's own label is found through its buddy.
    QLabel *commandLabel = nullptr;
    for (QLabel *label : form->findChildren<QLabel *>())
        if (label->buddy() == form->_col_CommandLine)
            commandLabel = label;
    // A text taller than it needs shows centred in its room, away from the
    // edit it explains.
    for (QLabel *text : {commandLabel, form->findChild<QLabel *>("lblHint"), form->findChild<QLabel *>("lblShellHint")}) {
        ASSERT_TRUE(text);
        EXPECT_LE(text->height(), text->sizeHint().height()) << text->text().toStdString();
    }
}
