/*
 * Tests the extensions that attach to Qt controls: one per control, of a class chosen by the
 * control's class, plus list row moving, sorting by field type, check-state cycling, deleting,
 * type-ahead search, id look-ups and the change and exit reports that reach an EventWindow.
 * ListViewTest puts a tree view inside an EventWindow and attaches a TListViewLong with FileKind
 * as its descriptor, so sorting knows each column's type. setRows replaces all rows and gives each
 * the id "id-" plus its first cell.
 */
#include "EventWindow.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/store/ObjectDescriptor.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"
#include "support/gui/GuiHarness.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Files listed by name, size and date.
class FileKind : public TObjectDescriptor {
public:
    // The field order matches the columns Name, Size, Modified, and each field's type decides how
    // the column is compared when sorting.
    FileKind() : TObjectDescriptor("", false, nullptr, "files", "file")
    {
        Fields.Add("Name", TFieldType::String);
        Fields.Add("Size", TFieldType::Integer);
        Fields.Add("Modified", TFieldType::Date);
    }
    std::string DeleteObject(const std::string &) override { return {}; }
    std::string GetReferencing(const std::string &) override { return {}; }
};

using Texts = std::vector<std::string>;

class ListViewTest : public ::testing::Test {
protected:
    ListViewTest()
    {
        view = new QTreeView(&window);
        new QVBoxLayout(&window);
        window.layout()->addWidget(view);
        // Extended row selection lets the tests select several whole rows at once.
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The true argument creates the extension; without it Get only looks one up.
        list = TListViewLong::Get(view, true);
        list->ListDescriptor = &kind;
        list->Model()->SetColumnCaptions({"Name", "Size", "Modified"});
    }

    void setRows(const std::vector<Texts> &rows)
    {
        std::vector<std::unique_ptr<TCachedItem>> items;
        for (const Texts &texts : rows) {
            auto item = std::make_unique<TCachedItem>("id-" + texts[0]);
            for (const std::string &text : texts)
                item->Texts.Add(text);
            items.push_back(std::move(item));
        }
        list->Model()->SetRows(std::move(items));
    }

    Texts column(int c) const
    {
        Texts texts;
        for (int row = 0; row < list->Model()->RowCount(); ++row)
            texts.push_back(list->Model()->CellText(row, c));
        return texts;
    }

    void select(const std::vector<int> &rows)
    {
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(list->Model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // A real mouse click 5 pixels into the section, halfway down the header, so the extension's
    // header handling runs as it does for a user.
    void clickHeader(int section)
    {
        QHeaderView *header = view->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }

    FileKind kind;
    EventWindow window;
    QTreeView *view;
    TListViewLong *list;
};

} // namespace

TEST(ControlExtension, OneExtensionPerControlByClass)
{
    QWidget window;
    QTreeView view(&window);
    QComboBox combo(&window);
    QLineEdit edit(&window);
    QPushButton button(&window);
    EXPECT_EQ(TWinControlLong::Get(&view), nullptr);

    // For a QTreeView the created extension is a TListViewLong, and a later Get returns that same
    // object.
    TWinControlLong *forView = TWinControlLong::Get(&view, true);
    EXPECT_NE(qobject_cast<TListViewLong *>(forView), nullptr);
    EXPECT_EQ(TWinControlLong::Get(&view), forView);
    EXPECT_NE(TComboBoxLong::Get(&combo, true), nullptr);
    TWinControlLong *forEdit = TWinControlLong::Get(&edit, true);
    EXPECT_EQ(qobject_cast<TSelectionControlLong *>(forEdit), nullptr);

    // Edits and combos track changes, buttons do not, and a list view starts tracking only once it
    // has check boxes.
    EXPECT_TRUE(forEdit->TracksChanges);
    EXPECT_TRUE(TWinControlLong::Get(&combo)->TracksChanges);
    EXPECT_FALSE(TWinControlLong::Get(&button, true)->TracksChanges);
    EXPECT_FALSE(forView->TracksChanges);
    TListViewLong::Get(&view)->SetCheckBoxes(true);
    EXPECT_TRUE(forView->TracksChanges);
    EXPECT_EQ(TListViewLong::Get(&view)->DefaultStateIndex, 2);

    // The typed look-ups refuse an extension of another class.
    QTreeView plainView(&window);
    // A view without an extension gives nullptr, while an extension of the wrong class throws.
    EXPECT_EQ(TListViewLong::Get(&plainView), nullptr);
    EXPECT_THROW(TListViewLong::Get(&edit), qv::Exception);
    EXPECT_THROW(TComboBoxLong::Get(&view), qv::Exception);

    try {
        TWinControlLong(nullptr);
        FAIL() << "no exception";
    } catch (const qv::Exception &e) {
        EXPECT_STREQ(e.what(), "WinControl is nil in creating WinControlLong");
    }
}

TEST_F(ListViewTest, MovingSelectedRowsKeepsTheBlockAndItsSelection)
{
    struct Case {
        const char *what;
        std::vector<int> selected;
        bool up;
        int orderColumn;
        Texts names;
        std::vector<int> selectedAfter;
    };
    // Each selected row swaps with its neighbour, and rows already at the edge stay put. Trace
    // "rows apart up": b swaps with a and d with c, giving b, a, d, c, e, and the selection
    // follows to rows 0 and 2.
    const Case cases[] = {
        {"rows 1 and 2 up", {1, 2}, true, -1, {"b", "c", "a", "d", "e"}, {0, 1}},
        {"first row up", {0}, true, -1, {"a", "b", "c", "d", "e"}, {0}},
        {"block at the top up", {0, 1}, true, -1, {"a", "b", "c", "d", "e"}, {0, 1}},
        {"rows 2 and 3 down", {2, 3}, false, -1, {"a", "b", "e", "c", "d"}, {3, 4}},
        {"last row down", {4}, false, -1, {"a", "b", "c", "d", "e"}, {4}},
        {"rows apart up", {1, 3}, true, -1, {"b", "a", "d", "c", "e"}, {0, 2}},
    };
    for (const Case &c : cases) {
        setRows({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
        list->OrderColumn = c.orderColumn;
        select(c.selected);
        list->MoveSelected(c.up);
        EXPECT_EQ(column(0), c.names) << c.what;
        EXPECT_EQ(list->SelectedRows(), c.selectedAfter) << c.what;
    }
}

// With order column 1 starting at 1, the names move but column 1 is renumbered 1, 2, 3 by
// position, and the moved row keeps its id.
TEST_F(ListViewTest, MovingKeepsTheOrderNumbersInPlace)
{
    setRows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    list->OrderColumn = 1;
    list->FirstOrderNumber = 1;
    select({2});
    list->MoveSelected(true);
    EXPECT_EQ(column(0), (Texts{"a", "c", "b"}));
    EXPECT_EQ(column(1), (Texts{"1", "2", "3"}));
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(list->GetRow(1)->Id.Id, "id-c");
}

TEST_F(ListViewTest, ColumnClicksSortAscendingThenDescendingAndKeepTheSelection)
{
    ASSERT_TRUE(qvtest::showActive(window));
    setRows({{"b", "20"}, {"a", "30"}, {"c", "10"}});
    select({0});
    clickHeader(1);
    // Sort code 3 stands for section 1 ascending. Sizes 10, 20, 30 give c, b, a; a second click
    // gives -3 and the descending a, b, c.
    EXPECT_EQ(list->SortCode, 3);
    EXPECT_EQ(column(0), (Texts{"c", "b", "a"}));
    clickHeader(1);
    EXPECT_EQ(list->SortCode, -3);
    EXPECT_EQ(column(0), (Texts{"a", "b", "c"}));
    EXPECT_EQ(view->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Row b was selected at row 0 and stays selected at its new row 1.
    ASSERT_EQ(list->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(list->GetRow(1)->Id.Id, "id-b");

    // An unsorted list stays unsorted.
    list->SortCode = 0;
    // With SortCode 0, a header click does not start sorting.
    clickHeader(0);
    EXPECT_EQ(list->SortCode, 0);
    EXPECT_EQ(column(0), (Texts{"a", "b", "c"}));
}

TEST_F(ListViewTest, SortComparesByTypeAndFallsBackToTheOtherColumns)
{
    const std::string day1 = XDateToStr(45000), day2 = XDateToStr(45001);
    struct Case {
        const char *what;
        int sortCode;
        Texts names;
    };
    // Trace: sizes compare as numbers, so 5, 9, 100, 100, and the two 100s fall back to the name,
    // big before huge; code 4 puts three rows on day1 ordered by name before new on day2; -2 gives
    // names descending; code 1 sorts by the "id-" ids.
    const Case cases[] = {
        {"sizes as numbers", 3, {"old", "new", "big", "huge"}},
        {"equal dates fall back to the name", 4, {"big", "huge", "old", "new"}},
        {"descending", -2, {"old", "new", "huge", "big"}},
        {"by id", 1, {"big", "huge", "new", "old"}},
    };
    for (const Case &c : cases) {
        setRows({{"new", "9", day2}, {"old", "5", day1}, {"big", "100", day1}, {"huge", "100", day1}});
        list->SortCode = c.sortCode;
        list->Sort();
        EXPECT_EQ(column(0), c.names) << c.what;
    }
}

// Cells that cannot be read as a date or number, and empty ones, sort first and are then ordered
// by name. Tied real values also fall back to the name: dated and small share a day.
TEST_F(ListViewTest, CellsThatAreNoValueSortAsEmptyAndFirst)
{
    const std::string day = XDateToStr(45000);
    setRows({{"dated", "7", day}, {"empty", "", ""}, {"broken", "x", "no date"}, {"small", "3", day}});
    list->SortCode = 4;
    EXPECT_NO_THROW(list->Sort());
    EXPECT_EQ(column(0), (Texts{"broken", "empty", "dated", "small"}));
    list->SortCode = 3;
    EXPECT_NO_THROW(list->Sort());
    EXPECT_EQ(column(0), (Texts{"broken", "empty", "small", "dated"}));
}

TEST_F(ListViewTest, WithoutADescriptorNothingIsSorted)
{
    list->ListDescriptor = nullptr;
    setRows({{"b"}, {"a"}});
    list->Sort();
    EXPECT_EQ(column(0), (Texts{"b", "a"}));
}

TEST_F(ListViewTest, SpaceCyclesTheCheckStates)
{
    ASSERT_TRUE(qvtest::showActive(window));
    list->SetCheckBoxes(true);
    struct Case {
        bool threeState;
        std::vector<int> states;
    };
    // The default state is 2. Without three states Space alternates 1 and 2; with them it cycles
    // 0, 1, 2. State 1 shows Checked, 0 PartiallyChecked and 2 Unchecked.
    for (const Case &c : {Case{false, {1, 2, 1}}, Case{true, {0, 1, 2, 0}}}) {
        setRows({{"a"}, {"b"}});
        list->CheckedIds.Clear();
        list->ThreeState = c.threeState;
        view->setFocus();
        view->setCurrentIndex(list->Model()->index(1, 0));
        EXPECT_EQ(list->StateOf(*list->GetRow(1)), 2);
        window.changes.clear();
        for (int expected : c.states) {
            QTest::keyClick(view, Qt::Key_Space);
            EXPECT_EQ(list->StateOf(*list->GetRow(1)), expected) << c.threeState;
            // Only a state other than the default is stored.
            EXPECT_EQ(list->CheckedIds.Count(), expected == 2 ? 0 : 1);
            EXPECT_EQ(list->Model()->index(1, 0).data(Qt::CheckStateRole).toInt(),
                      expected == 1 ? Qt::Checked : expected == 0 ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        // Each Space press reports exactly one change to the window.
        EXPECT_EQ(window.changes.size(), c.states.size());
        EXPECT_EQ(list->StateOf(*list->GetRow(0)), 2);

        // A click on the check box asks the model for a state; the list's own cycle decides.
        list->Model()->setData(list->Model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // Row 0 was at the default state 2, so whatever state is asked for it moves to the first
        // state of its cycle.
        EXPECT_EQ(list->StateOf(*list->GetRow(0)), c.states.front());
        EXPECT_EQ(window.changes.size(), c.states.size() + 1);
    }
}

TEST_F(ListViewTest, DeletingTheLastRowNotifiesOnceAndDisablesWhatNeedsRows)
{
    QPushButton deleteButton("Delete", &window);
    QPushButton clearAll("Clear all", &window);
    list->DeleteControl = &deleteButton;
    // clearAll is registered as a dependent of the HasItems state.
    list->AddStateDependents(TSelectionControlLong::HasItems, {&clearAll}, 1);
    QObject::connect(&deleteButton, &QPushButton::clicked, [this] { list->DeleteSelected(); });
    ASSERT_TRUE(qvtest::showActive(window));
    setRows({{"only"}});
    select({0});
    EXPECT_TRUE(clearAll.isEnabled());

    view->setFocus();
    window.listChanges.clear();
    // Delete clicks the delete control, whose slot removes the row. The list change makes
    // EventWindow re-run the state rules, which disables clearAll.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(list->Model()->RowCount(), 0);
    EXPECT_EQ(window.listChanges.size(), 1u);
    EXPECT_FALSE(clearAll.isEnabled());

    // A disabled delete control is not clicked.
    setRows({{"again"}});
    select({0});
    deleteButton.setEnabled(false);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(list->Model()->RowCount(), 1);
}

TEST_F(ListViewTest, TypeAheadSearchesTheSortedColumnAndWraps)
{
    setRows({{"alpha", "1"}, {"beta", "2"}, {"Apricot", "3"}, {"cherry", "4"}});
    struct Case {
        std::string text;
        int start;
        bool wrap;
        int found;
    };
    // The match is a prefix regardless of case, the search starts at the start row itself, and
    // wrap lets it go on from row 0. Trace: "a" from row 3 skips cherry and wraps to alpha;
    // without wrap it gives -1.
    for (const Case &c : {Case{"a", 3, true, 0}, Case{"a", 3, false, -1}, Case{"AP", 0, false, 2},
                          Case{"z", 1, true, -1}, Case{"b", 1, false, 1}})
        EXPECT_EQ(list->FindRow(c.text, c.start, c.wrap), c.found) << c.text << " from " << c.start;
    // Sort code -3 makes the Size column the one searched, so "3" finds row 2.
    list->SortCode = -3;
    EXPECT_EQ(list->FindRow("3", 0, false), 2);

    // Typed into the view: from the row after the current one, past the last match, to the top.
    list->SortCode = 2;
    ASSERT_TRUE(qvtest::showActive(window));
    view->setFocus();
    view->setCurrentIndex(list->Model()->index(2, 0));
    QTest::keyClicks(view, "a");
    EXPECT_EQ(view->currentIndex().row(), 0);
}

TEST(ComboBoxLong, IndexOfIdByIdOrByText)
{
    QComboBox combo;
    combo.addItem("<none>");
    combo.addItem("Count", 7);
    combo.addItem("Daily", QString("D"));
    TComboBoxLong *extension = TComboBoxLong::Get(&combo, true);
    // With ids the search compares item data: "D" is at 2, and "" matches the first item, which
    // has no data. "7" against the integer data 7 gives -1.
    EXPECT_EQ(extension->IndexOfId("D"), 2);
    EXPECT_EQ(extension->IndexOfId(""), 0);
    EXPECT_EQ(extension->IndexOfId("7"), -1);
    extension->UsesIds = false;
    // With UsesIds false the item text is compared instead of the data.
    EXPECT_EQ(extension->IndexOfId("Daily"), 2);
    EXPECT_EQ(extension->IndexOfId("D"), -1);
}

TEST(ControlHooks, ChangesAndExitsReachTheWindow)
{
    EventWindow window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new QComboBox;
    auto *first = new QLineEdit;
    auto *second = new QLineEdit;
    layout->addWidget(combo);
    layout->addWidget(first);
    layout->addWidget(second);
    combo->addItems({"one", "two", "three"});
    // Extensions must exist on the controls before any change or exit can be reported.
    for (QWidget *control : {static_cast<QWidget *>(combo), static_cast<QWidget *>(first), static_cast<QWidget *>(second)})
        TWinControlLong::Get(control, true);
    ASSERT_TRUE(qvtest::showActive(window));

    // A program's choice in a combo box is no user change; the user's is.
    combo->setCurrentIndex(1);
    EXPECT_TRUE(window.changes.empty());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(window.changes, std::vector<QWidget *>{combo});

    first->setFocus();
    window.exits.clear();
    QTest::keyClick(first, Qt::Key_Tab);
    // Leaving by Tab reports one exit, for the edit that lost focus.
    EXPECT_EQ(window.exits, std::vector<QWidget *>{first});

    // The window losing activation or a popup opening is no exit.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent focusOut(QEvent::FocusOut, reason);
        QApplication::sendEvent(second, &focusOut);
    }
    EXPECT_EQ(window.exits, std::vector<QWidget *>{first});
}

TEST_F(ListViewTest, CaptionsFromImagesAreShownAndSortedByTheirText)
{
    // Each first cell holds an index into the images and caption texts, and the cell shows that
    // caption with its icon. Index 7 is out of range and shows no text and no icon.
    list->Model()->CaptionFromImage = true;
    list->Model()->CaptionTexts = {"Copy", "Move", "Delete"};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    list->Model()->Images = {QIcon(pixmap), QIcon(pixmap), QIcon(pixmap)};
    setRows({{"2"}, {"0"}, {"7"}, {"1"}});
    EXPECT_EQ(column(0), (Texts{"Delete", "Copy", "", "Move"}));
    EXPECT_FALSE(list->Model()->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(list->Model()->index(2, 0).data(Qt::DecorationRole).isNull());
    // Sorting uses the shown caption, not the stored index: 2, 0, 7, 1 become empty, Copy, Delete,
    // Move.
    list->Sort();
    EXPECT_EQ(column(0), (Texts{"", "Copy", "Delete", "Move"}));
}

TEST_F(ListViewTest, IndexOfIdByIdOrWithoutIdsByCaption)
{
    setRows({{"a"}, {"b"}});
    // With ids, only the row's id "id-b" matches; without them, the first cell's text does.
    EXPECT_EQ(list->IndexOfId("id-b"), 1);
    EXPECT_EQ(list->IndexOfId("b"), -1);
    list->UsesIds = false;
    EXPECT_EQ(list->IndexOfId("b"), 1);
    EXPECT_EQ(list->IndexOfId("id-b"), -1);
}

TEST_F(ListViewTest, DeletingRemovesExactlyTheSelectedRows)
{
    struct Case {
        std::vector<int> selected;
        Texts left;
    };
    // Empty selections delete nothing, and after each deletion nothing is left selected.
    for (const Case &c : {Case{{0, 1, 3}, {"c", "e"}}, Case{{4}, {"a", "b", "c", "d"}}, Case{{}, {"a", "b", "c", "d", "e"}},
                          Case{{1, 2, 3}, {"a", "e"}}}) {
        setRows({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
        select(c.selected);
        list->DeleteSelected();
        EXPECT_EQ(column(0), c.left);
        EXPECT_TRUE(list->SelectedRows().empty());
    }
}

TEST_F(ListViewTest, FirstAndLastRowsAreFoundByTheirOrderNumbers)
{
    // Sorted by name, the order numbers no longer follow the positions.
    setRows({{"a", "3"}, {"b", "1"}, {"c", "2"}});
    list->OrderColumn = 1;
    list->FirstOrderNumber = 1;
    struct Case {
        int selected;
        bool first, last;
    };
    // Row 1 holds order number 1, the first; row 0 holds 3, the highest of three rows, so it is
    // the last; row 2 is neither.
    for (const Case &c : {Case{0, false, true}, Case{1, true, false}, Case{2, false, false}}) {
        select({c.selected});
        EXPECT_EQ(list->StateHolds(TSelectionControlLong::FirstSelected), c.first) << c.selected;
        EXPECT_EQ(list->StateHolds(TSelectionControlLong::LastSelected), c.last) << c.selected;
    }
}
