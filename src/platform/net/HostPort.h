#pragma once

#include <string>

namespace qv {

// A server as the records give it: "host", "host:port", "[v6]" or "[v6]:port".
struct HostPort {
    std::string Host; // without brackets, ready for name resolution
    int Port = 0;

    // The host as a URL needs it: an IPv6 address in brackets.
    std::string UrlHost() const;
    // "host:port" (brackets around IPv6) for messages.
    std::string Text() const;
};

// The standard ports of the protocols, for a server field without a port.
constexpr int FtpDefaultPort = 21;
constexpr int SmtpDefaultPort = 25;
constexpr int Pop3DefaultPort = 110;
constexpr int ImapDefaultPort = 143;

// What a port text that is no number means.
enum class PortText {
    Refuse,     // an error, like any other bad server text
    UseDefault, // ignored, the default port used: an FTP account's Host keeps that rule
};

// The one parser for every server field. Blanks around host and port are
// trimmed; the first ":" splits, so "host:21:x" has the port text "21:x" (an
// IPv6 address needs its brackets). A number outside 1 to 65535, an empty
// host and CR, LF or NUL anywhere are refused with a qv::Exception.
HostPort ParseHostPort(const std::string &text, int defaultPort, PortText noNumber = PortText::Refuse);

} // namespace qv
