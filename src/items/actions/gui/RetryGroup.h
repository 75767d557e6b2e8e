#pragma once

#include "platform/StringList.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace qv {

class TBoundForm;

// The "Retry if in use" group of the actions that retry a busy file: its box
// on the group's caption, the attempts and the delay in whole numbers of at
// most four digits, needed while Retry is ticked.
struct TRetryGroup {
    QGroupBox *Group;
    QCheckBox *Retry;
    QLineEdit *Count;
    QLineEdit *Delay;
};

TRetryGroup AddRetryGroup(QWidget *form);
// The edits follow the box; part of the form's rules, set when it is initialised.
void AddRetryRules(const TRetryGroup &group);
void LoadRetryValues(TBoundForm &form, const TRetryGroup &group, const TStringList &values);
void SaveRetryValues(TBoundForm &form, const TRetryGroup &group, TStringList &values);

} // namespace qv
