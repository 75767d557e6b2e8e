#include "framework/gui/ThemeIcons.h"

#include <QImage>
#include <QPixmap>

#include <map>

// The resource lives in a static library: nothing would pull it in otherwise.
static void initIconResource()
{
    Q_INIT_RESOURCE(icons);
}

namespace qv {

namespace {

// Sizes of lists and menus (16), toolbars (32) and between, at scale 1 and 2.
constexpr int IconSizes[] = {16, 22, 32};
constexpr qreal Scales[] = {1.0, 2.0};
// What is left of the image's opacity when it is disabled.
constexpr int DisabledOpacityPercent = 35;

QPixmap faded(const QPixmap &normal)
{
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * DisabledOpacityPercent / 100);
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(normal.devicePixelRatio());
    return result;
}

QIcon makeIcon(const std::string &name)
{
    const QString themeName = QString::fromStdString(name);
    const QIcon source = QIcon::fromTheme(themeName, QIcon(":/icons/" + themeName + ".svg"));
    QIcon icon;
    for (const int size : IconSizes)
        for (const qreal scale : Scales) {
            const QPixmap normal = source.pixmap(QSize(size, size), scale);
            if (normal.isNull())
                continue;
            icon.addPixmap(normal, QIcon::Normal);
            icon.addPixmap(faded(normal), QIcon::Disabled);
        }
    return icon;
}

} // namespace

QIcon ThemeIcon(const std::string &name)
{
    [[maybe_unused]] static const bool resourceLoaded = (initIconResource(), true);
    static std::map<std::string, QIcon> made;
    auto found = made.find(name);
    if (found == made.end())
        found = made.emplace(name, makeIcon(name)).first;
    return found->second;
}

} // namespace qv
