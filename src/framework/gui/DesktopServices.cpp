#include "framework/gui/DesktopServices.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv {

namespace {

class TQtDesktopServices : public TDesktopServices {
public:
    bool OpenAddress(const std::string &address) override
    {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    }
    bool OpenFile(const std::string &path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
};

TDesktopServices *installed = nullptr;

} // namespace

TDesktopServices &DesktopServices()
{
    static TQtDesktopServices services;
    return installed ? *installed : services;
}

TDesktopServices *SetDesktopServices(TDesktopServices *services)
{
    TDesktopServices *previous = installed;
    installed = services;
    return previous;
}

} // namespace qv
