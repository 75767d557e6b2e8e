#pragma once

#include "NetServer.h"

#include <string>
#include <vector>

namespace qvtest {

// A small HTTP server (tests/support/servers/http_server.py) serving the
// files of root() under /file/NAME, with redirects (/redirect/N/NAME, /loop,
// /to-ftp, /to-file), basic authentication for bob:s3cret (/auth/NAME), a
// response that stalls half-way (/slow/NAME), ends half-way (/short/NAME) or
// drips its second half (/drip/NAME), one that drips its status line too
// (/drip-status), a refusal repeating the basic
// login it was sent (/tell-login), any status without a Location
// (/status/CODE), the request target echoed as the body (/, /echo,
// /echo/...) and 404 for anything else.
class HttpServer : public NetServer {
public:
    static constexpr const char *User = "bob";
    static constexpr const char *Password = "s3cret";

    std::string start();

    std::filesystem::path root() const { return dir() / "root"; }
    // "http://127.0.0.1:port" + path.
    std::string url(const std::string &path) const { return "http://" + address() + path; }
    // The request targets (path and query) received so far, in order.
    std::vector<std::string> requests() const;
    // Whether a /slow/ response has sent its headers and first half and now stalls.
    bool stalling() const;
};

} // namespace qvtest
