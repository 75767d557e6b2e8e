#include "framework/gui/ScreenPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// The start of a span of length within [first, first + room): the span inside
// when it fits, else at first.
int placeWithin(int start, int length, int first, int room)
{
    return std::max(first, std::min(start, first + room - length));
}

} // namespace

void KeepWithinScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize fitting = window->size().boundedTo(area.size() - frame);
    if (fitting != window->size())
        window->resize(fitting);
    const QRect outer = window->frameGeometry();
    const QPoint inside(placeWithin(outer.x(), outer.width(), area.x(), area.width()),
                        placeWithin(outer.y(), outer.height(), area.y(), area.height()));
    if (inside != outer.topLeft())
        window->move(inside);
}

} // namespace qv
