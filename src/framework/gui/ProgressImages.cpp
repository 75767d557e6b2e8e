/*
 * Draws the progress window's state images in code. Each shape helper hands a drawing lambda to
 * drawn, which paints it onto a transparent, antialiased 16-pixel pixmap and wraps the pixmap as
 * an icon. ProgressStateImages builds the list on its first call and returns that same list on
 * every later call.
 */
#include "framework/gui/ProgressImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace qv {

namespace {

constexpr int ImageSize = 16;

QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

QIcon arrow(const QColor &color)
{
    return drawn([color](QPainter &p) {
        QPainterPath path;
        // A right-pointing triangle inside the 16-pixel square, with its tip at mid-height (y 8),
        // halfway between the top corner at y 2 and the bottom corner at y 14.
        path.moveTo(4, 2);
        path.lineTo(13, 8);
        path.lineTo(4, 14);
        path.closeSubpath();
        p.fillPath(path, color);
    });
}

QIcon tick(const QColor &color)
{
    return drawn([color](QPainter &p) {
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
    });
}

QIcon cross(const QColor &color)
{
    return drawn([color](QPainter &p) {
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QIcon dash(const QColor &color)
{
    return drawn([color](QPainter &p) {
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
    });
}

} // namespace

const TImageList &ProgressStateImages()
{
    // A function-local static, built once. Because it paints QPixmaps, the first call must come
    // after the application object exists. The order of the entries is the index order of the
    // states, so inserting a shape shifts every later index.
    static const TImageList images = {
        arrow(QColor(0x1f, 0x6f, 0xd1)), // running
        tick(QColor(0x2e, 0x8b, 0x3e)),  // done
        cross(QColor(0xc6, 0x28, 0x28)), // failed
        arrow(QColor(0xe0, 0x8a, 0x00)), // clean-up running
        tick(QColor(0xe0, 0x8a, 0x00)),  // clean-up done
        dash(QColor(0x80, 0x80, 0x80)),  // skipped
    };
    return images;
}

} // namespace qv
