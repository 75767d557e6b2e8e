#include "framework/gui/ScreenPlacement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace qv {

namespace {

// The start of a span of length within [first, first + room): the span inside
// when it fits, else at first.
int placeWithin(int start, int length, int first, int room)
{
    return std::max(first, std::min(start, first + room - length));
}

void fitWithinScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize room = area.size() - frame;
    if (window->minimumSize().boundedTo(room) != window->minimumSize())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    const QSize fitting = window->size().boundedTo(room);
    if (fitting != window->size())
        window->resize(fitting);
    const QRect outer = window->frameGeometry();
    const QPoint inside(placeWithin(outer.x(), outer.width(), area.x(), area.width()),
                        placeWithin(outer.y(), outer.height(), area.y(), area.height()));
    // Always, so that the position given is the frame's: a window manager
    // would otherwise keep the window where it is and put its title bar
    // above it.
    window->move(inside);
}

// Fits the window again when it is first exposed: by then the window manager
// has framed it.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget *window, QWindow *handle) : QObject(handle), window_(window)
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            if (window_)
                fitWithinScreen(window_);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

void KeepWithinScreen(QWidget *window)
{
    fitWithinScreen(window);
    QWindow *handle = window->windowHandle();
    if (handle && window->frameGeometry().size() == window->size() && !handle->isExposed())
        new FrameWatch(window, handle);
}

} // namespace qv
