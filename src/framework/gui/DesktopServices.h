#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qv {

// Told why the desktop could not open what it was given; called on the
// window thread.
using TOpenFailed = std::function<void(const std::string &reason)>;

// What the program hands to the desktop: addresses (help pages, links) to the
// browser or mail program, files to their default application. Windows reach
// it through DesktopServices(), so tests record instead of opening.
class TDesktopServices {
public:
    virtual ~TDesktopServices() = default;
    // When opening fails, failed gets the reason: at once when nothing could
    // be started, later when the opener ends with an error.
    virtual void OpenAddress(const std::string &address, TOpenFailed failed) = 0;
    virtual void OpenFile(const std::string &path, TOpenFailed failed) = 0;
};

// The desktop's own services: the opener (xdg-open) gets the address or path
// as its one argument; its exit status and what it wrote on stderr tell
// whether it failed. An opener still running after reportWithin has shown
// what it was given (it runs the viewer itself on some desktops): how that
// viewer ends later is no failure to open.
class TOpenerDesktopServices : public TDesktopServices {
public:
    explicit TOpenerDesktopServices(std::string opener = "xdg-open",
                                    std::chrono::milliseconds reportWithin = std::chrono::seconds(10));

    void OpenAddress(const std::string &address, TOpenFailed failed) override;
    void OpenFile(const std::string &path, TOpenFailed failed) override;

private:
    void open(const std::string &target, bool isFile, TOpenFailed failed);

    std::string opener_;
    std::chrono::milliseconds reportWithin_;
};

// The installed services: the desktop's own unless replaced.
TDesktopServices &DesktopServices();
// Installs services (nullptr: the desktop's own again); returns the previous.
TDesktopServices *SetDesktopServices(TDesktopServices *services);

} // namespace qv
