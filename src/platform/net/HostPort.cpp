/*
 * Parses a server field into host and port, and formats them back for URLs and messages.
 * ParseHostPort trims the text and lets split separate a bracketed IPv6 host, or cut at the first
 * colon. It then reads the port with from_chars, keeping the default when no port is given or, by
 * choice, when the port is no number. UrlHost and Text put brackets back around any host that
 * holds a colon.
 */
#include "platform/net/HostPort.h"

#include "platform/Exception.h"
#include "platform/net/ProtocolText.h"

#include <charconv>

namespace qv {

namespace {

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // first found a non-blank, so find_last_not_of finds one too: " a b " gives "a b".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits "[v6]rest" or "host:port"; port text empty when there is none.
void split(const std::string &text, std::string &host, std::string &portText)
{
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            throw Exception("The server \"" + text + "\" has no closing \"]\".");
        // "[::1]:21" gives host "::1" and rest ":21", whose trimmed tail "21" becomes the port
        // text.
        host = text.substr(1, close - 1);
        const std::string rest = trimmed(text.substr(close + 1));
        if (!rest.empty() && rest.front() != ':')
            throw Exception("The server \"" + text + "\" has text after \"]\" that is no port.");
        portText = rest.empty() ? rest : trimmed(rest.substr(1));
        return;
    }
    const auto colon = text.find(':');
    host = trimmed(text.substr(0, colon));
    // Without a colon, substr(0, npos) keeps the whole text as host.
    portText = colon == std::string::npos ? std::string() : trimmed(text.substr(colon + 1));
}

} // namespace

std::string HostPort::UrlHost() const
{
    return Host.find(':') == std::string::npos ? Host : "[" + Host + "]";
}

std::string HostPort::Text() const
{
    return UrlHost() + ":" + std::to_string(Port);
}

HostPort ParseHostPort(const std::string &text, int defaultPort, PortText noNumber)
{
    RefuseLineBreaks("server", text);
    const std::string server = trimmed(text);
    HostPort out;
    std::string portText;
    split(server, out.Host, portText);
    if (out.Host.empty())
        throw Exception("No server name given in \"" + server + "\".");
    out.Port = defaultPort;
    long long port = 0;
    const char *end = portText.data() + portText.size();
    const auto [stop, error] = std::from_chars(portText.data(), end, port);
    if (portText.empty())
        return out;
    // "21x" stops before end, so it counts as no number like "x"; "-5" parses and fails the range
    // check below.
    if (error == std::errc::invalid_argument || stop != end) {
        if (noNumber == PortText::UseDefault)
            return out;
        throw Exception("The port \"" + portText + "\" of the server \"" + server + "\" is no number.");
    }
    // Digits beyond long long give result_out_of_range, reported as out of range rather than as no
    // number.
    if (error == std::errc::result_out_of_range || port < 1 || port > 65535)
        throw Exception("The port " + portText + " of the server \"" + server + "\" is outside 1 to 65535.");
    out.Port = int(port);
    return out;
}

} // namespace qv
