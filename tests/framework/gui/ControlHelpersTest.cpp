/*
 * Exercises the free helpers for form controls: captions built from a control's group box and
 * buddy labels, whether a control counts as holding a value, filling combo boxes from name=value
 * entries, bringing a control on a hidden tab page forward, toggling a check box by a click near
 * its caption, and finding, reading and selecting list rows along with the header sort arrow. Each
 * test creates its widgets under a window on the stack, so Qt's parent ownership frees them when
 * the test returns. The table-driven tests pair each control with its expected result and print
 * the case name when a check fails.
 */
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ValueListEditor.h"
#include "platform/Exception.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {

// Creates a label owned by parent and makes it the buddy of buddy, which is how the caption and
// focus-label helpers link label text to a control.
QLabel *labelFor(QWidget *parent, const char *text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Builds a list row with the given id whose column texts are texts in order; the caller owns the
// row until it hands it to a model.
std::unique_ptr<TCachedItem> row(const std::string &id, std::initializer_list<std::string> texts)
{
    auto item = std::make_unique<TCachedItem>(id);
    for (const std::string &text : texts)
        item->Texts.Add(text);
    return item;
}

} // namespace

TEST(ControlCaption, NamesTheControlByGroupAndLabels)
{
    QWidget window;
    auto *group = new QGroupBox("Folder removal", &window);
    auto *retries = new QLineEdit(group);
    // The ampersand marks a mnemonic; the expected caption below has it stripped.
    labelFor(&window, "&Retry attempts", retries);
    auto *unlabelled = new QLineEdit(&window);
    auto *overwrite = new QCheckBox("&Overwrite", group);
    auto *twoLabels = new QLineEdit(&window);
    labelFor(&window, "Name", twoLabels);
    // An empty label still counts as a focus label but adds nothing to the caption, so this edit
    // reads "Name - (required)" while GetFocusLabels reports 3.
    labelFor(&window, "", twoLabels);
    labelFor(&window, "(required)", twoLabels);
    // A group box without a title adds nothing, so this edit falls back to "field", the same as an
    // edit with no label at all.
    auto *inUntitledGroup = new QLineEdit(new QGroupBox(&window));

    struct Case {
        QWidget *control;
        std::string caption;
    };
    // Captions join the group title and the label texts with " - "; a control with neither gets
    // "field".
    for (const Case &c : {Case{retries, "Folder removal - Retry attempts"}, Case{unlabelled, "field"},
                          Case{overwrite, "Folder removal - Overwrite"}, Case{twoLabels, "Name - (required)"},
                          Case{inUntitledGroup, "field"}})
        EXPECT_EQ(GetControlCaption(c.control), c.caption);
    EXPECT_EQ(GetFocusLabels(twoLabels), 3);
    EXPECT_EQ(GetFocusLabels(unlabelled), 0);
}

TEST(ControlHasValue, ByControlClass)
{
    QWidget window;
    const auto edit = [&](const char *text) { return new QLineEdit(text, &window); };
    const auto memo = [&](const char *text) { return new QPlainTextEdit(text, &window); };
    const auto combo = [&](bool editable, int selected, const char *typed) {
        auto *box = new QComboBox(&window);
        box->setEditable(editable);
        FillComboItems(box, {"<none>=", "First=1"});
        box->setCurrentIndex(selected);
        if (typed)
            box->setEditText(typed);
        return box;
    };
    const auto check = [&](Qt::CheckState state) {
        auto *box = new QCheckBox(&window);
        // Tristate lets the table set the partially checked state, which counts as no value.
        box->setTristate(true);
        box->setCheckState(state);
        return box;
    };
    const auto editor = [&](TStringList lines) {
        auto *e = new TValueListEditor(&window);
        e->SetStrings(lines);
        return e;
    };
    const auto list = [&](bool selected) {
        auto *view = new QTreeView(&window);
        // The extension supplies the model that the row is appended to and that SelectListItem
        // then selects from.
        TListViewLong *extension = TListViewLong::Get(view, true);
        extension->Model()->SetColumnCaptions({"Name"});
        extension->Model()->AppendRow(row("a", {"a"}));
        if (selected)
            SelectListItem(view, 0, false, false, true);
        return view;
    };
    struct Case {
        const char *what;
        QWidget *control;
        bool expected;
    };
    // Text controls count only text that is not blank, so " x " has a value and "   " does not; a
    // label always counts as having one.
    const Case cases[] = {
        {"list without selection", list(false), false},
        {"list with a selected row", list(true), true},
        {"blank edit", edit("   "), false},
        {"edit", edit(" x "), true},
        {"blank memo", memo(" \n "), false},
        {"memo", memo("\nx"), true},
        {"drop-down list, nothing selected", combo(false, -1, nullptr), false},
        {"item without id", combo(false, 0, nullptr), false},
        {"item with id", combo(false, 1, nullptr), true},
        {"typed text", combo(true, -1, "typed"), true},
        {"typed blanks", combo(true, -1, "  "), false},
        {"unchecked", check(Qt::Unchecked), false},
        {"grey", check(Qt::PartiallyChecked), false},
        {"checked", check(Qt::Checked), true},
        {"empty value list", editor({}), false},
        {"value list", editor({"A=1"}), true},
        {"label", new QLabel(&window), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ControlHasValue(c.control), c.expected) << c.what;
}

TEST(FillComboItems, NamesBecomeItemsAndValuesTheirIds)
{
    QComboBox combo;
    // Each entry is name=value: the name becomes the item text and a non-empty value becomes its
    // data. "=orphan" has no name and yields no item, so four entries give three items, and
    // "Never=" leaves item 1 without data.
    FillComboItems(&combo, {"Daily=1", "Never=", "=orphan", "Weekly=2"});
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1).toStdString(), "Never");
    EXPECT_FALSE(combo.itemData(1).isValid());
    // Item 2 is "Weekly", and its id "2" is kept as string data.
    EXPECT_EQ(combo.itemData(2).toString().toStdString(), "2");
}

TEST(FocusControlOnForm, BringsTheHiddenTabPageToTheFrontAndRaises)
{
    QWidget window;
    auto *tabs = new QTabWidget(&window);
    auto *first = new QWidget;
    auto *second = new QWidget;
    auto *edit = new QLineEdit(second);
    new QVBoxLayout(first);
    tabs->addTab(first, "General");
    tabs->addTab(second, "Logging");
    auto *hidden = new QLineEdit(first);
    // This edit stays on the first tab page but is hidden itself, so it gives FocusControlOnForm
    // nothing visible to focus.
    hidden->hide();
    // Focus can only be checked in a shown, active window, so the test stops here if the harness
    // cannot activate it.
    ASSERT_TRUE(qvtest::showActive(window));
    ASSERT_EQ(tabs->currentIndex(), 0);

    try {
        // RaiseControlError brings the edit's tab page to the front and focuses the edit, then
        // throws a qv::Exception carrying the message; the checks after the catch confirm both
        // effects.
        RaiseControlError(edit, "Log file must be filled.");
        FAIL() << "no exception";
    } catch (const qv::Exception &e) {
        EXPECT_STREQ(e.what(), "Log file must be filled.");
    }
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // A control the user cannot see is left alone.
    FocusControlOnForm(hidden);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST(ToggleLabelledCheckBox, OnlyClicksNearTheCaptionText)
{
    QWidget window;
    auto *group = new QGroupBox("      Retry if in use", &window);
    group->resize(300, 80);
    auto *check = new QCheckBox(group);
    auto *radio = new QRadioButton(&window);
    auto *label = new QLabel("Use the second account", &window);
    label->resize(250, 20);
    // textEnd is the pixel width of the title, leading blanks included; a click to the right of
    // it, or below the title row, misses the caption.
    const int textEnd = group->fontMetrics().horizontalAdvance(group->title());

    // A click at x 40, half a line down, lands on the title text, so the box is toggled and true
    // is returned.
    EXPECT_TRUE(ToggleLabelledCheckBox(group, check, 40, group->fontMetrics().height() / 2 + 1));
    EXPECT_TRUE(check->isChecked());
    // Both this click past the end of the text and the next one in the group's body at y 70 return
    // false and leave the box checked.
    EXPECT_FALSE(ToggleLabelledCheckBox(group, check, textEnd + 40, 5));
    EXPECT_FALSE(ToggleLabelledCheckBox(group, check, 40, 70));
    EXPECT_TRUE(check->isChecked());

    // A radio button is checked, never unchecked.
    for (int i = 0; i < 2; ++i) {
        // Clicking the label a second time keeps the radio button checked.
        EXPECT_TRUE(ToggleLabelledCheckBox(label, radio, 10, label->height() / 2));
        EXPECT_TRUE(radio->isChecked());
    }
}

TEST(ListHelpers, FindByIdColumnOrPositionAndShowTheSortArrow)
{
    QTreeView view;
    TListViewLong *list = TListViewLong::Get(&view, true);
    list->Model()->SetColumnCaptions({"No.", "Name"});
    std::vector<std::unique_ptr<TCachedItem>> rows;
    rows.push_back(row("a", {"3", "third"}));
    rows.push_back(row("b", {"x", "broken number"}));
    rows.push_back(row("c", {" 1 ", "first"}));
    // Row 1's number column holds "x", and row 2's holds " 1 " with blanks around it.
    list->Model()->SetRows(std::move(rows));

    // With column 0, FindListItem matches the number in that column: " 1 " reads as 1 despite its
    // blanks, so id 1 is row 2, and no row holds 2.
    EXPECT_EQ(FindListItem(&view, 1, 0), 2);
    EXPECT_EQ(FindListItem(&view, 2, 0), -1);
    // Column -1 goes by position: 1 is row 1, while 3 is past the last row, 2, and gives -1.
    EXPECT_EQ(FindListItem(&view, 1, -1), 1);
    EXPECT_EQ(FindListItem(&view, 3, -1), -1);
    // Row 1's column 0 is "x", which is no number and so gives -1.
    EXPECT_EQ(GetItemId(&view, 1, 0), -1);
    EXPECT_EQ(GetColumnText(&view, 0, 1), "third");
    // Column 2 is past the two columns, so the text comes back empty.
    EXPECT_EQ(GetColumnText(&view, 0, 2), "");

    // Selecting row 2 this way also makes it the current row, as the next two checks show.
    SelectListItem(&view, 2, true, false, true);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(view.currentIndex().row(), 2);

    // A negative direction shows a descending arrow on section 1; direction 0 then hides the
    // indicator.
    SetHeaderSortArrow(&view, 1, -1);
    EXPECT_TRUE(view.header()->isSortIndicatorShown());
    EXPECT_EQ(view.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    SetHeaderSortArrow(&view, 1, 0);
    EXPECT_FALSE(view.header()->isSortIndicatorShown());
}
