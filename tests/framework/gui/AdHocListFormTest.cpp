/*
 * Drives XSelectFromList through its modal TXAdHocListForm. qvtest::OnModal runs a callback on the
 * form while the call is blocked, and the callback inspects, selects, clicks and closes it before
 * the return value is checked. In select mode the result is the chosen row's key value, its row
 * number when no key field exists, or empty on Cancel. A TRowCommand adds a button, Enter and
 * double-click handling that run it for the selected row. The last test measures the shown
 * columns.
 */
#include "support/gui/GuiHarness.h"

#include "framework/gui/AdHocListForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <tuple>

using namespace qv;

namespace {

// Two rows with a File and a Size column, each row a list of field=value strings read back with
// Values. With withKey, FullFilename becomes the key that select mode returns.
TListRows matchingFiles(bool withKey)
{
    TListRows rows;
    rows.Captions.Add("File", 200);
    rows.Captions.Add("Size", 80);
    rows.Fields.Add("FullFilename", TFieldType::String);
    rows.Fields.Add("Size", TFieldType::Integer);
    if (withKey)
        rows.KeyFields.Add("FullFilename");
    rows.Rows = {{"FullFilename=/in/a.txt", "Size=10"}, {"FullFilename=/in/b.txt", "Size=20"}};
    return rows;
}

void selectRow(TXListForm &form, int row)
{
    // ClearAndSelect with Rows replaces any selection with the whole row, as a user's click does.
    form.ListView()->selectionModel()->select(form.List()->Model()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

TEST(SelectFromList, SelectModeReturnsTheChosenRowsId)
{
    struct Case {
        const char *name;
        bool withKey;
        bool select;
        std::string result;
    };
    // Row 1 is /in/b.txt: with a key it is returned as the path, without one as "1", and a cancel
    // returns "".
    for (const Case &c : {Case{"by key", true, true, "/in/b.txt"}, Case{"by position", false, true, "1"},
                          Case{"cancelled", true, false, ""}}) {
        auto watch = qvtest::OnModal(qvtest::isA<TXAdHocListForm>(), [&](QWidget *w) {
            auto *form = static_cast<TXAdHocListForm *>(w);
            EXPECT_EQ(form->windowTitle(), "2 matching files") << c.name;
            EXPECT_EQ(form->CancelButton->text(), "Cancel") << c.name;
            // Save stays disabled until a row is selected, so select mode cannot finish without a
            // choice.
            EXPECT_FALSE(form->SaveButton->isEnabled()) << c.name << ": nothing selected yet";
            selectRow(*form, 1);
            EXPECT_TRUE(form->SaveButton->isEnabled()) << c.name;
            (c.select ? form->SaveButton : form->CancelButton)->click();
        });
        // The fourth argument true asks for select mode.
        EXPECT_EQ(XSelectFromList("2 matching files", matchingFiles(c.withKey), nullptr, true), c.result) << c.name;
    }
}

TEST(SelectFromList, TheRowCommandRunsForTheSelectedRow)
{
    std::vector<std::string> viewed;
    const TRowCommand view{"View file",
                           [&viewed](const TStringList &row) { viewed.push_back(row.Values("FullFilename")); }};
    auto watch = qvtest::OnModal(qvtest::isA<TXAdHocListForm>(), [](QWidget *w) {
        auto *form = static_cast<TXAdHocListForm *>(w);
        // Outside select mode there is no Save button, and Cancel reads Close.
        EXPECT_FALSE(form->SaveButton);
        EXPECT_EQ(form->CancelButton->text(), "Close");
        QPushButton *command = qvtest::buttonCaptioned(form, "View file");
        ASSERT_TRUE(command);
        // The command needs a selected row. Once a row is selected it becomes the default button,
        // so Enter would run it.
        EXPECT_FALSE(command->isEnabled());
        selectRow(*form, 0);
        EXPECT_TRUE(command->isDefault());
        command->click();
        form->CancelButton->click();
    });
    EXPECT_EQ(XSelectFromList("2 matching files", matchingFiles(false), nullptr, false, view), "");
    // The command ran while row 0 was selected, so it got that row's fields, and the call itself
    // still returns "".
    EXPECT_EQ(viewed, std::vector<std::string>{"/in/a.txt"});
}

// A result window only shown: Enter runs the row command on a selected row
// and otherwise closes the window; a cell too narrow for its text shows the
// whole text in its tool tip.
TEST(SelectFromList, EnterClosesAShownListUnlessTheRowCommandCanRun)
{
    TListRows rows = matchingFiles(false);
    // 120 x's make the path far wider than the 200-pixel File column, so row 2's cell is cut and
    // needs its tool tip.
    const std::string longPath = "/in/" + std::string(120, 'x') + ".txt";
    rows.Rows.push_back({"FullFilename=" + longPath, "Size=30"});
    struct Case {
        const char *name;
        bool command;
        int selectedRow; // -1: none
        bool closes;
    };
    // Enter closes the window unless a command exists and a row is selected. Only in that last
    // case does the command run, for row 1.
    for (const Case &c : {Case{"no command", false, -1, true}, Case{"nothing selected", true, -1, true},
                          Case{"a row selected", true, 1, false}}) {
        std::vector<std::string> viewed;
        const TRowCommand view{"View file", [&viewed](const TStringList &row) {
                                   viewed.push_back(row.Values("FullFilename"));
                               }};
        QString tip;
        bool closedByEnter = false;
        auto watch = qvtest::OnModal(qvtest::isA<TXAdHocListForm>(), [&](QWidget *w) {
            auto *form = static_cast<TXAdHocListForm *>(w);
            QTreeView *list = form->ListView();
            // Row 2 holds the long path, and its tip must carry the whole text.
            tip = qvtest::toolTipAt(list->viewport(), list->visualRect(list->model()->index(2, 0)).center());
            if (c.selectedRow >= 0)
                selectRow(*form, c.selectedRow);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            // keyClick delivers Enter at once, so a form still visible here means Enter ran the
            // command. Cancel then ends the modal call.
            closedByEnter = !form->isVisible();
            if (!closedByEnter)
                form->CancelButton->click();
        });
        // An empty TRowCommand means no command button and no row action.
        XSelectFromList("3 matching files", rows, nullptr, false, c.command ? view : TRowCommand{});
        EXPECT_EQ(tip.toStdString(), longPath) << c.name;
        EXPECT_EQ(closedByEnter, c.closes) << c.name;
        // Row 1 is /in/b.txt, the only path the command may receive.
        EXPECT_EQ(viewed, c.closes ? std::vector<std::string>{} : std::vector<std::string>{"/in/b.txt"}) << c.name;
    }
}

TEST(SelectFromList, ADoubleClickRunsTheRowCommand)
{
    std::vector<std::string> viewed;
    const TRowCommand view{"View file",
                           [&viewed](const TStringList &row) { viewed.push_back(row.Values("FullFilename")); }};
    auto watch = qvtest::OnModal(qvtest::isA<TXAdHocListForm>(), [](QWidget *w) {
        auto *form = static_cast<TXAdHocListForm *>(w);
        QTreeView *list = form->ListView();
        const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
        // The single click selects the row first, so the double click lands on a selected row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        // Whether or not the double click closed the form, the modal call must be ended for
        // XSelectFromList to return.
        if (form->isVisible())
            form->CancelButton->click();
    });
    XSelectFromList("2 matching files", matchingFiles(false), nullptr, false, view);
    EXPECT_EQ(viewed, std::vector<std::string>{"/in/a.txt"});
}

// A test's result list: each column as wide as its texts (a short Attributes
// column no wider than its caption, folders and dates whole), all in view.
TEST(SelectFromList, ColumnsFitTheirContentsWithinTheWindow)
{
    TListRows rows;
    // Each caption asks for a width. Attributes asks for 190 pixels though its values are only one
    // or two letters.
    for (const auto &[field, caption, width] : {std::tuple{"Folder", "Folder", 160}, {"Name", "Filename", 140},
                                                {"Size", "Size", 80}, {"Date", "Date", 120},
                                                {"Attributes", "Attributes", 190}}) {
        rows.Fields.Add(field, TFieldType::String);
        rows.Captions.Add(caption, width);
    }
    rows.Rows = {{"Folder=/home/bob/projects/quorvix/in/reports/", "Name=prices.csv", "Size=1024",
                  "Date=12/13/2026 11:45:30 PM", "Attributes=A"},
                 {"Folder=/home/bob/in/", "Name=a.txt", "Size=1", "Date=12/13/2026 1:05:00 AM", "Attributes=RA"}};
    std::vector<std::string> cut;
    int attributesWidth = 0;
    bool scrolls = true;
    auto watch = qvtest::OnModal(qvtest::isA<TXAdHocListForm>(), [&](QWidget *w) {
        auto *form = static_cast<TXAdHocListForm *>(w);
        // The window grows to show its list once it is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        QTreeView *list = form->ListView();
        const QHeaderView *header = list->header();
        for (int column = 0; column < header->count(); ++column)
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex cell = list->model()->index(row, column);
                // A cell counts as cut when its drawn width is less than the width its text asks
                // for.
                if (list->visualRect(cell).width() < list->sizeHintForIndex(cell).width())
                    cut.push_back(cell.data().toString().toStdString());
            }
        attributesWidth = header->sectionSize(4);
        // A header longer than the viewport would mean a horizontal scroll bar.
        scrolls = header->length() > list->viewport()->width();
        form->CancelButton->click();
    });
    XSelectFromList("2 matching files", rows, nullptr, false);
    EXPECT_EQ(cut, std::vector<std::string>{});
    // The column asked for 190 pixels, but it must shrink toward its short values and caption.
    EXPECT_LT(attributesWidth, 190);
    EXPECT_FALSE(scrolls);
}
