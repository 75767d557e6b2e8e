#pragma once

#include "framework/gui/ControlEvents.h"
#include "framework/gui/ControlStates.h"

#include <QWidget>

#include <vector>

// A window that records what its controls' extensions report, and re-runs the
// dependency rules on every change as a bound form does.
class EventWindow : public QWidget, public qv::TControlEvents {
public:
    EventWindow() : states(this) {}

    void ControlChange(QWidget *control) override
    {
        changes.push_back(control);
        states.UpdateControlStates();
    }
    void ControlExit(QWidget *control) override { exits.push_back(control); }
    void ListViewChange(QAbstractItemView *view) override
    {
        listChanges.push_back(view);
        states.UpdateControlStates();
    }

    qv::TControlStates states;
    std::vector<QWidget *> changes;
    std::vector<QWidget *> exits;
    std::vector<QAbstractItemView *> listChanges;
};
