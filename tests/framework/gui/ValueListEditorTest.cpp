/*
 * Tests TValueListEditor as a grid of name and value rows. SetStrings fills it from "Name=Value"
 * lines and Strings reads them back. The changed signal, counted with QSignalSpy, fires when keys
 * add or delete rows and when a cell's text is edited.
 */
#include "framework/gui/ValueListEditor.h"
#include "support/gui/GuiHarness.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;

TEST(ValueListEditor, RowsRoundTripAsNameValueLines)
{
    TValueListEditor editor;
    const TStringList lines = {"Customer=Tarnovell", "Empty=", "Path=/in=out"};
    editor.SetStrings(lines);
    EXPECT_EQ(editor.RowCount(), 3);
    // The line is split at its first '=', so the value keeps the '=' inside "/in=out". "Empty="
    // gives an empty value and still round-trips.
    EXPECT_EQ(editor.Value(2), "/in=out");
    EXPECT_EQ(editor.Strings(), lines);
}

TEST(ValueListEditor, KeysAddAndDeleteRows)
{
    TValueListEditor editor;
    editor.SetStrings({"A=1", "B=2"});
    // Key clicks reach the editor only once it is shown and active.
    ASSERT_TRUE(qvtest::showActive(editor));
    QSignalSpy changed(&editor, &TValueListEditor::changed);

    struct Case {
        const char *what;
        int currentRow;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TStringList after;
    };
    const Case cases[] = {
        {"Insert before the current row", 1, Qt::Key_Insert, Qt::NoModifier, {"A=1", "=", "B=2"}},
        {"Down on the last row appends", 1, Qt::Key_Down, Qt::NoModifier, {"A=1", "B=2", "="}},
        {"Down elsewhere only moves", 0, Qt::Key_Down, Qt::NoModifier, {"A=1", "B=2"}},
        {"Ctrl+Delete deletes the current row", 0, Qt::Key_Delete, Qt::ControlModifier, {"B=2"}},
    };
    for (const Case &c : cases) {
        // Each case starts from the same two rows with a cleared spy, so rows and signal counts
        // never carry over from the previous case.
        editor.SetStrings({"A=1", "B=2"});
        editor.setCurrentCell(c.currentRow, 0);
        changed.clear();
        QTest::keyClick(&editor, c.key, c.modifiers);
        EXPECT_EQ(editor.Strings(), c.after) << c.what;
        // A change is expected exactly when the row count moved away from 2. "Down elsewhere only
        // moves" keeps both rows and must emit nothing.
        EXPECT_EQ(changed.count(), editor.RowCount() == 2 ? 0 : 1) << c.what;
    }
}

TEST(ValueListEditor, EditingACellIsAChange)
{
    TValueListEditor editor;
    editor.SetStrings({"A=1"});
    QSignalSpy changed(&editor, &TValueListEditor::changed);
    // Setting an item's text directly counts as an edit and emits changed once.
    editor.item(0, 1)->setText("2");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor.Strings(), TStringList({"A=2"}));
}
