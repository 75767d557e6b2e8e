/*
 * Decides, before the toolkit starts, whether a window can be opened, by trying to connect to a
 * display server's Unix socket. MissingDisplayReason first checks the chosen platform, then a
 * Wayland socket, then DISPLAY. A local X display is tried at its socket path and also in the
 * abstract namespace. Each attempt opens a socket, connects once and closes it, so nothing stays
 * open.
 */
#include "app/DisplayCheck.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv {

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool connects(const std::string &path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path too long for sun_path, counting the terminating or leading zero byte, counts as
    // unreachable.
    if (path.size() + 1 >= sizeof(address.sun_path))
        return false;
    // For the abstract form the leading zero byte is already there from the zeroed address, and
    // the length counts no trailing zero.
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    close(fd);
    return connected;
}

// A local X display (":0", ":1.0", "unix:0") listens on the socket of its
// number; other forms (a host, a launchd path) are left to the toolkit.
bool localXDisplayReachable(const std::string &display, bool &local)
{
    static const std::regex localForm(R"((?:unix)?:(\d+)(?:\.\d+)?)");
    std::smatch match;
    local = std::regex_match(display, match, localForm);
    if (!local)
        return true;
    // For ":1.0" the number is 1, so the socket is /tmp/.X11-unix/X1; the same name in the
    // abstract namespace is tried as well.
    const std::string socket = "/tmp/.X11-unix/X" + match[1].str();
    return connects(socket, false) || connects(socket, true);
}

bool waylandReachable(const std::string &name)
{
    // A relative name is looked up under XDG_RUNTIME_DIR; an unreachable Wayland falls through to
    // DISPLAY.
    const std::filesystem::path socket =
        name.front() == '/' ? std::filesystem::path(name) : std::filesystem::path(environment("XDG_RUNTIME_DIR")) / name;
    return connects(socket.string(), false);
}

} // namespace

std::string MissingDisplayReason()
{
    const std::string platform = environment("QT_QPA_PLATFORM");
    // A platform that needs no display server (offscreen, vnc, ...) was chosen.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
        return {};
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty() && waylandReachable(wayland))
        return {};
    const std::string display = environment("DISPLAY");
    if (display.empty())
        return "no display is available (DISPLAY is not set)";
    bool local = false;
    if (localXDisplayReachable(display, local))
        return {};
    return "the display " + display + " cannot be reached";
}

} // namespace qv
