/*
 * Tests the rules by which one control's state enables or disables others: a control names its
 * dependents under a rule with a polarity, and the window's UpdateControlStates evaluates every
 * rule and switches each dependent. A dependent is enabled only when none of its rules fails;
 * polarity 1 enables it while the condition holds, 0 while it fails. Enabled states pass along
 * chains of EnabledRule links and cycles settle; list views add rules on their selection; and the
 * window can hold updates back or hand the switching and counting of controls to its own
 * callbacks. The fixture gives each test a fresh EventWindow with an edit, a check box and a
 * button.
 */
#include "EventWindow.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>

using namespace qv;

namespace {

// The three controls are children of the window, so they are freed along with the fixture.
class ControlStatesTest : public ::testing::Test {
protected:
    // Returns the extension of control, created on demand because of the true argument, so rules
    // can be attached to any plain widget.
    TWinControlLong *extend(QWidget *control) { return TWinControlLong::Get(control, true); }

    EventWindow window;
    QLineEdit *edit = new QLineEdit(&window);
    QCheckBox *check = new QCheckBox("Retry", &window);
    QPushButton *button = new QPushButton("Test", &window);
};

} // namespace

TEST_F(ControlStatesTest, AControlIsEnabledOnlyWhenNoneOfItsRulesFails)
{
    // Both rules target the button with polarity 1, so it needs text in the edit that is not blank
    // and a checked box at the same time.
    extend(edit)->AddDependents(TWinControlLong::HasValueRule, {button}, 1);
    extend(check)->AddDependents(TWinControlLong::HasValueRule, {button}, 1);
    struct Case {
        const char *text;
        bool checked;
        bool enabled;
    };
    // Blank text "  " fails the edit's rule even with the box checked, since a blank edit has no
    // value.
    for (const Case &c : {Case{"", false, false}, Case{"x", false, false}, Case{"", true, false}, Case{"x", true, true},
                          Case{"  ", true, false}}) {
        edit->setText(c.text);
        check->setChecked(c.checked);
        // States change only when the rules are run, so each case updates after setting both
        // controls.
        window.states.UpdateControlStates();
        EXPECT_EQ(button->isEnabled(), c.enabled) << '"' << c.text << "\" " << c.checked;
    }
}

TEST_F(ControlStatesTest, PolarityZeroEnablesWhileTheConditionFails)
{
    // Polarity 0 inverts the rule: the edit is enabled exactly while the box has no value.
    extend(check)->AddDependents(TWinControlLong::HasValueRule, {edit}, 0);
    check->setChecked(true);
    window.states.UpdateControlStates();
    EXPECT_FALSE(edit->isEnabled());
    check->setChecked(false);
    window.states.UpdateControlStates();
    EXPECT_TRUE(edit->isEnabled());
}

TEST_F(ControlStatesTest, StatesPassAlongChainsAndCyclesEnd)
{
    // check -> edit (has value); edit -> button (enabled); button -> edit (enabled): a cycle.
    extend(check)->AddDependents(TWinControlLong::HasValueRule, {edit}, 1);
    // The edit's enabled state feeds the button and the button's feeds back to the edit; the
    // update must still end and settle both on the check box's state.
    extend(edit)->AddDependents(TWinControlLong::EnabledRule, {button}, 1);
    extend(button)->AddDependents(TWinControlLong::EnabledRule, {edit}, 1);
    // Running false, true, false shows the states rising and falling again through the chain.
    for (bool checked : {false, true, false}) {
        check->setChecked(checked);
        window.states.UpdateControlStates();
        EXPECT_EQ(edit->isEnabled(), checked);
        EXPECT_EQ(button->isEnabled(), checked);
    }
}

TEST_F(ControlStatesTest, NothingChangesUnderTheUpdateLockOrInViewMode)
{
    extend(check)->AddDependents(TWinControlLong::HasValueRule, {button}, 1);
    window.states.UpdateControlStates();
    ASSERT_FALSE(button->isEnabled());

    // The window re-runs the rules on the change itself.
    window.states.BeginUpdate();
    check->setChecked(true);
    // While the lock is held the button stays disabled even though the box is now checked.
    EXPECT_FALSE(button->isEnabled());
    window.states.EndUpdate();

    // In view mode an explicit update also leaves every state alone; only after leaving it does
    // the button follow the checked box.
    window.states.ViewMode = true;
    window.states.UpdateControlStates();
    EXPECT_FALSE(button->isEnabled());

    window.states.ViewMode = false;
    window.states.UpdateControlStates();
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ControlStatesTest, ListStatesDriveTheRowButtons)
{
    auto *view = new QTreeView(&window);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *modify = new QPushButton("Modify", &window);
    auto *up = new QPushButton("Up", &window);
    auto *down = new QPushButton("Down", &window);
    TListViewLong *list = TListViewLong::Get(view, true);
    // Modify needs exactly one selected row and Up and Down need any selection; polarity 0 turns
    // Up off when the first row is selected and Down off when the last one is.
    list->AddStateDependents(TSelectionControlLong::OneSelected, {modify}, 1);
    list->AddStateDependents(TSelectionControlLong::HasSelection, {up, down}, 1);
    list->AddStateDependents(TSelectionControlLong::FirstSelected, {up}, 0);
    list->AddStateDependents(TSelectionControlLong::LastSelected, {down}, 0);
    list->Model()->SetColumnCaptions({"No.", "Name"});
    std::vector<std::unique_ptr<TCachedItem>> rows;
    for (const char *name : {"a", "b", "c"}) {
        rows.push_back(std::make_unique<TCachedItem>(name));
        rows.back()->Texts.Add(name);
    }
    list->Model()->SetRows(std::move(rows));

    struct Case {
        std::vector<int> selected;
        bool modify, up, down;
    };
    // With rows 0 and 1 selected, Modify is off because two rows are selected, and Up is off
    // because the first row is among them.
    for (const Case &c : {Case{{}, false, false, false}, Case{{0}, true, false, true}, Case{{1}, true, true, true},
                          Case{{2}, true, true, false}, Case{{0, 1}, false, false, true}}) {
        // Each case starts from an empty selection, so rows from the previous case do not carry
        // over.
        view->selectionModel()->clearSelection();
        for (int row : c.selected)
            view->selectionModel()->select(list->Model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        window.states.UpdateControlStates();
        EXPECT_EQ((std::vector<bool>{modify->isEnabled(), up->isEnabled(), down->isEnabled()}),
                  (std::vector<bool>{c.modify, c.up, c.down}))
            << c.selected.size();
    }
}

TEST_F(ControlStatesTest, TheWindowSwitchesAndCountsEveryNamedControl)
{
    extend(check)->AddDependents(TWinControlLong::HasValueRule, {edit, button}, 1);
    extend(edit)->AddDependents(TWinControlLong::EnabledRule, {button}, 1);
    std::map<QWidget *, int> counted;
    std::map<QWidget *, bool> switched;
    // With both callbacks set, counting and switching go through them: the button is counted
    // twice, once per rule naming it, and the edit once.
    window.states.CountDependency = [&](QWidget *control) { ++counted[control]; };
    // emplace keeps the first state reported for each control; both are reported disabled because
    // the box starts unchecked.
    window.states.SetEnabled = [&](QWidget *control, bool enabled) { switched.emplace(control, enabled); };
    window.states.UpdateControlStates();
    EXPECT_EQ(counted, (std::map<QWidget *, int>{{edit, 1}, {button, 2}}));
    EXPECT_EQ(switched, (std::map<QWidget *, bool>{{edit, false}, {button, false}}));
    EXPECT_TRUE(button->isEnabled()) << "switched by the window's own function only";
}
