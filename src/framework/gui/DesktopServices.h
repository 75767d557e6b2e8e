#pragma once

#include <string>

namespace qv {

// What the program hands to the desktop: addresses (help pages, links) to the
// browser or mail program, files to their default application. Windows reach
// it through DesktopServices(), so tests record instead of opening.
class TDesktopServices {
public:
    virtual ~TDesktopServices() = default;
    // False when the desktop has no handler for it.
    virtual bool OpenAddress(const std::string &address) = 0;
    virtual bool OpenFile(const std::string &path) = 0;
};

// The installed services: the desktop's own unless replaced.
TDesktopServices &DesktopServices();
// Installs services (nullptr: the desktop's own again); returns the previous.
TDesktopServices *SetDesktopServices(TDesktopServices *services);

} // namespace qv
