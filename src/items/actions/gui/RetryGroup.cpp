/*
 * Builds the retry group that several action editors share, and moves its three values to and from
 * an item's stored list. AddRetryGroup only creates the widgets and returns their pointers, and
 * the form calls AddRetryRules later. LoadRetryValues and SaveRetryValues use the same three keys,
 * so whatever is saved is read back the same way.
 */
#include "items/actions/gui/RetryGroup.h"

#include "engine/gui/GroupCaptionButton.h"
#include "framework/gui/BoundForm.h"
#include "framework/gui/ControlExtension.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qv {

namespace {

QLineEdit *retryEdit(const char *name, QWidget *parent, QWidget *retry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Four characters are enough for the 0 to 9999 range set below, and RequiredIf ties the need
    // for a value to the retry box passed in.
    edit->setMaxLength(4);
    TWinControlLong *extension = TWinControlLong::Get(edit, true);
    extension->DataType = TFieldType::Integer;
    extension->Min = "0";
    extension->Max = "9999";
    extension->RequiredIf = retry;
    return edit;
}

} // namespace

TRetryGroup AddRetryGroup(QWidget *form)
{
    // Value-initialised, so every pointer starts null until it is set.
    TRetryGroup group{};
    // The leading spaces keep the caption text clear of the check box that is placed on the
    // caption.
    group.Group = new QGroupBox("      Retry if in use", form);
    group.Group->setObjectName("gbxRetry");
    group.Retry = new QCheckBox(group.Group);
    PlaceOnGroupCaption(group.Group, group.Retry, "_col_Retry");
    auto *countLabel = new QLabel("Retry attempts", group.Group);
    group.Count = retryEdit("_col_RetryCount", group.Group, group.Retry);
    countLabel->setBuddy(group.Count);
    auto *delayLabel = new QLabel("Delay between retries", group.Group);
    group.Delay = retryEdit("_col_RetryDelay", group.Group, group.Retry);
    delayLabel->setBuddy(group.Delay);
    auto *secondsLabel = new QLabel("seconds", group.Group);
    // The unit label points at the delay edit as well, so both labels of that row lead to the same
    // field.
    secondsLabel->setBuddy(group.Delay);
    auto *grid = new QGridLayout(group.Group);
    grid->addWidget(countLabel, 0, 0);
    grid->addWidget(group.Count, 0, 1);
    grid->addWidget(delayLabel, 1, 0);
    grid->addWidget(group.Delay, 1, 1);
    grid->addWidget(secondsLabel, 1, 2);
    return group;
}

void AddRetryRules(const TRetryGroup &group)
{
    TWinControlLong::Get(group.Retry, true)->AddDependents(TWinControlLong::HasValueRule, {group.Count, group.Delay}, 1);
}

void LoadRetryValues(TBoundForm &form, const TRetryGroup &group, const TStringList &values)
{
    // A list with none of the keys loads the group unticked, with 3 attempts 5 seconds apart.
    form.SetControlValueDef(group.Retry, values.Values("Retry"), true, "0");
    form.SetControlValueDef(group.Count, values.Values("RetryCount"), true, "3");
    form.SetControlValueDef(group.Delay, values.Values("RetryDelay"), true, "5");
}

void SaveRetryValues(TBoundForm &form, const TRetryGroup &group, TStringList &values)
{
    // The count and delay are written even while the box is unticked, so they survive being
    // switched off and on again.
    values.SetValue("Retry", form.GetControlValue(group.Retry));
    values.SetValue("RetryCount", form.GetControlValue(group.Count));
    values.SetValue("RetryDelay", form.GetControlValue(group.Delay));
}

} // namespace qv
