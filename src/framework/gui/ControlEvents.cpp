/*
 * Gives TControlEvents its default reactions to combo-box and list events, and finds the events
 * object for a control. The lookup takes the control's window itself when it implements
 * TControlEvents, otherwise the first direct child of the window that does.
 */
#include "framework/gui/ControlEvents.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ListViewLong.h"

#include <QKeyEvent>

namespace qv {

void TControlEvents::SelectionDblClick(QWidget *control)
{
    // The cast yields null for a control whose extension is not a selection extension, so a double
    // click there does nothing.
    auto *selection = qobject_cast<TSelectionControlLong *>(TWinControlLong::Get(control));
    if (selection && selection->DefaultActionControl && selection->DefaultActionControl->isEnabled())
        ClickControl(selection->DefaultActionControl);
}

void TControlEvents::ListViewChange(QAbstractItemView *) {}

void TControlEvents::ListViewColumnClick(QAbstractItemView *view, int column)
{
    if (TListViewLong *list = TListViewLong::Get(view))
        list->SortByColumn(column);
}

bool TControlEvents::ListViewKeyDown(QAbstractItemView *view, QKeyEvent *event)
{
    TListViewLong *list = TListViewLong::Get(view);
    if (!list)
        return false;
    // Delete without modifiers is reported as used even when there is no enabled delete control.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        if (list->DeleteControl && list->DeleteControl->isEnabled())
            ClickControl(list->DeleteControl);
        return true;
    }
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
        view->selectAll();
        return true;
    }
    return false;
}

TControlEvents *FindControlEvents(QWidget *control)
{
    QWidget *window = control ? control->window() : nullptr;
    if (!window)
        return nullptr;
    // dynamic_cast is used because TControlEvents is not a QObject; deeper descendants of the
    // window are not searched.
    if (auto *events = dynamic_cast<TControlEvents *>(window))
        return events;
    for (QObject *child : window->children())
        if (auto *events = dynamic_cast<TControlEvents *>(child))
            return events;
    return nullptr;
}

} // namespace qv
