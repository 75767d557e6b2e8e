#pragma once

#include <functional>

class QWidget;

namespace qv {

// The dependency rules between the controls of one window (see
// TWinControlLong::AddDependents and TSelectionControlLong::AddStateDependents)
// and what holds their evaluation back.
//
// UpdateControlStates recomputes Enabled of every control that a rule names:
// a control is enabled only when none of the rules naming it fails. A rule of
// a control that is itself named by a rule reads that control's new state, so
// states pass along chains of rules; a cycle of rules ends, because a state
// only ever goes from enabled to disabled during one run.
class TControlStates {
public:
    explicit TControlStates(QWidget *form) : form_(form) {}

    void BeginUpdate() { ++updateLock_; }
    void EndUpdate() { --updateLock_; }
    int UpdateLock() const { return updateLock_; }

    // Nothing happens while the update lock is held or in view mode.
    void UpdateControlStates();

    bool ViewMode = false;
    // How a control is switched: the window's enable cascade; setEnabled
    // when unset.
    std::function<void(QWidget *, bool)> SetEnabled;
    // Called once per control a rule names, on every run.
    std::function<void(QWidget *)> CountDependency;

private:
    QWidget *form_;
    int updateLock_ = 0;
};

} // namespace qv
