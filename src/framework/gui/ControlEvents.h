#pragma once

class QAbstractItemView;
class QKeyEvent;
class QWidget;

namespace qv {

// What a bound form does with the events of its controls. A control's
// extension hooks the control's signals to the implementation of the window
// it lies on (the window itself, or an object owned by it), so the form reacts
// to user changes without knowing each control class.
class TControlEvents {
public:
    virtual ~TControlEvents() = default;

    // A user (or, while the extension is not loading, a program) changed the
    // control's value; for lists, a check state.
    virtual void ControlChange(QWidget *control) = 0;
    // The focus left the control for another control of the window.
    virtual void ControlExit(QWidget *control) = 0;
    // Double click of a combo box or list view: clicks the extension's
    // default-action control when it is enabled.
    virtual void SelectionDblClick(QWidget *control);
    // The selection or current row of a list changed.
    virtual void ListViewChange(QAbstractItemView *view);
    // A click on a column header: sorts by that column (TListViewLong::SortByColumn).
    virtual void ListViewColumnClick(QAbstractItemView *view, int column);
    // A key pressed in a list (Space on a list with check boxes is handled by
    // the list itself): Delete clicks the enabled delete control, Ctrl+A
    // selects every row. True when the key was used.
    virtual bool ListViewKeyDown(QAbstractItemView *view, QKeyEvent *event);
};

// The events object of the window control lies on, or nullptr.
TControlEvents *FindControlEvents(QWidget *control);

} // namespace qv
