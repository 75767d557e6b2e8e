/*
 * Tests the modal custom-constants dialog that TfrmCustomConstants::EditConstantValues opens over
 * a list of name=value lines and a store flag, returning whether the user confirmed. Each test
 * arms a modal watch through onDialog before the blocking call. The watch's action runs once the
 * dialog shows: it inspects or edits vleCustomConstants and cbxStoreAsDefault, then closes the
 * dialog so the call can return. ScopedPrompts stands in for message boxes, so any prompt a test
 * has not registered with Expect fails it. The tests cover sorting, editing, every way of
 * cancelling, layout with and without the store box, refusal of nameless rows and the F1 help
 * page.
 */
#include "engine/gui/CustomConstantsForm.h"
#include "framework/gui/ValueListEditor.h"
#include "platform/DataFolder.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The action gets the dialog as its own type. The static_cast relies on isA having matched
// TfrmCustomConstants. The returned watch has to outlive the EditConstantValues call, so every
// test keeps it in a local.
std::unique_ptr<qvtest::ModalWatch> onDialog(std::function<void(TfrmCustomConstants &)> action)
{
    return qvtest::OnModal(qvtest::isA<TfrmCustomConstants>(),
                           [action](QWidget *w) { action(*static_cast<TfrmCustomConstants *>(w)); });
}

} // namespace

TEST(CustomConstantsForm, ConfirmingTakesTheEditedValuesAndTheStoreBox)
{
    ScopedPrompts prompts;
    // The values go in unsorted and in mixed case. The dialog shows them sorted with case ignored.
    // The result keeps the dialog's row order plus the appended row, and the empty value of a
    // renamed row survives as "renamed=".
    TStringList values{"b=2", "A=1", "c="};
    bool store = false;
    auto watch = onDialog([](TfrmCustomConstants &form) {
        EXPECT_EQ(form.windowTitle(), "Custom constants");
        ASSERT_TRUE(form.SaveButton);
        EXPECT_EQ(form.SaveButton->text(), "Run");
        EXPECT_TRUE(form.SaveButton->isEnabled()) << "enabled from the start";
        EXPECT_TRUE(form.cbxStoreAsDefault->isVisible());
        EXPECT_EQ(form.vleCustomConstants->Strings(), TStringList({"A=1", "b=2", "c="})) << "sorted, case ignored";
        // item(row, column) takes the name in column 0 and the value in column 1, so this turns
        // "b=2" into "b=22".
        form.vleCustomConstants->item(1, 1)->setText("22");
        form.vleCustomConstants->item(2, 0)->setText("renamed");
        form.vleCustomConstants->InsertRow(3);
        form.vleCustomConstants->SetRow(3, "d", "4");
        // This one click turns store from false to true. The box is visible only because the third
        // argument of EditConstantValues is true.
        form.cbxStoreAsDefault->click();
        form.SaveButton->click();
    });
    // The last argument becomes SaveButton's caption, which is why the action expects "Run".
    EXPECT_TRUE(TfrmCustomConstants::EditConstantValues(values, store, true, "Run"));
    EXPECT_EQ(values, TStringList({"A=1", "b=22", "renamed=", "d=4"}));
    EXPECT_TRUE(store);
}

// The dialog is for reviewing values: what the user types when it opens is
// the first constant's value, never its name.
TEST(CustomConstantsForm, TypingWhenItOpensChangesTheFirstValueAndNamesStayEditable)
{
    ScopedPrompts prompts;
    TStringList values{"SUB=archive", "TAG=x"};
    bool store = true;
    // Sends each character as a key click to whichever widget holds focus, so the text lands
    // wherever the dialog put focus on opening.
    const auto type = [](const QString &keys) {
        for (const QChar key : keys)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    };
    auto watch = onDialog([&](TfrmCustomConstants &form) {
        // The dialog must be shown and active first, or focusWidget could belong to another
        // window.
        ASSERT_TRUE(qvtest::showActive(form));
        // Typed straight away, "backup" replaces the first value "archive", not the name "SUB".
        type("backup");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Shift+Tab twice leads back to the first name, which F2 edits.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        // End moves the cursor past "SUB", so typing "DIR" makes the name "SUBDIR" while its value
        // stays "backup".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        type("DIR");
        QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    });
    EXPECT_TRUE(TfrmCustomConstants::EditConstantValues(values, store, true, "Run"));
    EXPECT_EQ(values.Text(), TStringList({"SUBDIR=backup", "TAG=x"}).Text());
}

TEST(CustomConstantsForm, EveryWayOfCancellingKeepsTheValuesAndAsksNothing)
{
    struct Case {
        const char *how;
        std::function<void(TfrmCustomConstants &)> cancel;
    };
    // These are three separate routes out of the dialog; each must return false and leave values
    // and store as they went in.
    const Case cases[] = {
        {"Cancel button", [](TfrmCustomConstants &form) { form.CancelButton->click(); }},
        {"Escape", [](TfrmCustomConstants &form) { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"window closed", [](TfrmCustomConstants &form) { form.close(); }},
    };
    for (const Case &c : cases) {
        // Created afresh for each case, so a save question from any route fails that case.
        ScopedPrompts prompts; // a save question would fail the test
        TStringList values{"b=2", "A=1"};
        bool store = true;
        auto watch = onDialog([&](TfrmCustomConstants &form) {
            form.vleCustomConstants->item(0, 1)->setText("changed");
            form.cbxStoreAsDefault->click();
            c.cancel(form);
            // If a route left the dialog open, setting Saved and rejecting closes it without a
            // save question so that the remaining cases still run.
            if (form.isVisible()) {
                ADD_FAILURE() << c.how << ": the dialog stayed open";
                form.Saved = true;
                form.reject();
            }
        });
        EXPECT_FALSE(TfrmCustomConstants::EditConstantValues(values, store, true, "Test")) << c.how;
        // Even on cancel the list comes back sorted ("A=1" before "b=2"), but with the edited
        // value dropped. store stays true although the box was clicked.
        EXPECT_EQ(values, TStringList({"A=1", "b=2"})) << c.how << ": sorted, values as they were";
        EXPECT_TRUE(store) << c.how;
    }
}

TEST(CustomConstantsForm, WithoutTheStoreBoxTheListTakesItsRoom)
{
    ScopedPrompts prompts;
    int withBox = 0;
    int withoutBox = 0;
    // The same one-line list is shown twice, with and without the store box, and the list's height
    // is recorded each time for the comparison at the end.
    for (const bool showStore : {true, false}) {
        TStringList values{"a=1"};
        bool store = true;
        auto watch = onDialog([&](TfrmCustomConstants &form) {
            EXPECT_EQ(form.cbxStoreAsDefault->isVisible(), showStore);
            (showStore ? withBox : withoutBox) = form.vleCustomConstants->height();
            form.SaveButton->click();
        });
        EXPECT_TRUE(TfrmCustomConstants::EditConstantValues(values, store, showStore, "Run"));
        // The box was never clicked, so store is handed back unchanged in both runs.
        EXPECT_TRUE(store) << "comes back as it went in";
    }
    EXPECT_GT(withoutBox, withBox);
}

TEST(CustomConstantsForm, BothColumnsFitWithoutScrollingSideways)
{
    TStringList values{"Customer=Acme", "Month=12"};
    bool store = false;
    auto watch = onDialog([](TfrmCustomConstants &form) {
        const TValueListEditor *list = form.vleCustomConstants;
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        // Both column widths together must fit inside the viewport, or a sideways scroll bar would
        // appear.
        EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
        form.reject();
    });
    EXPECT_FALSE(TfrmCustomConstants::EditConstantValues(values, store, true, "Run"));
}

TEST(CustomConstantsForm, ARowWithAValueButNoNameIsRefused)
{
    ScopedPrompts prompts;
    // Registers the error expected from the first Save, when row 0's name is blank.
    prompts.Expect(TMessageKind::Error, "Constant must be filled.");
    TStringList values{"a=1"};
    bool store = false;
    auto watch = onDialog([](TfrmCustomConstants &form) {
        // A name of a single space counts as empty while its value "1" remains, so Save is refused
        // and the dialog stays open.
        form.vleCustomConstants->item(0, 0)->setText(" ");
        form.vleCustomConstants->InsertRow(1);
        // The padded name and value come back trimmed, as "b=2".
        form.vleCustomConstants->SetRow(1, " b ", " 2 ");
        form.SaveButton->click();
        EXPECT_TRUE(form.isVisible());
        // Once the name is restored the second Save goes through, and the call returns true.
        form.vleCustomConstants->item(0, 0)->setText("a");
        form.SaveButton->click();
    });
    EXPECT_TRUE(TfrmCustomConstants::EditConstantValues(values, store, true, "Run"));
    EXPECT_EQ(values, TStringList({"a=1", "b=2"})) << "names and values trimmed";
}

TEST(CustomConstantsForm, F1OpensItsHelpPage)
{
    ScopedPrompts prompts;
    // Writes a stub page so that F1 has a file to open. The recording desktop services log the
    // request instead of opening anything.
    const std::filesystem::path page = DataFolder() / "help/36.html";
    qvtest::writeFile(page, "<html></html>");
    TStringList values{"a=1"};
    bool store = false;
    auto watch = onDialog([](TfrmCustomConstants &form) {
        ASSERT_TRUE(qvtest::showActive(form));
        QTest::keyClick(&form, Qt::Key_F1);
        form.CancelButton->click();
    });
    EXPECT_FALSE(TfrmCustomConstants::EditConstantValues(values, store, true, "Run"));
    // Exactly one request, of kind "file", for this page's path.
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"file", page.string()}}));
}
