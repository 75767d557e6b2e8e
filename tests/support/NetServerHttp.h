#pragma once

#include "NetServer.h"

#include <string>

namespace qvtest {

// A small HTTP server (tests/support/servers/http_server.py) serving the
// files of root() under /file/NAME, with redirects (/redirect/N/NAME, /loop,
// /to-ftp), basic authentication for bob:s3cret (/auth/NAME), a response
// that stalls half-way (/slow/NAME) and 404 for anything else.
class HttpServer : public NetServer {
public:
    static constexpr const char *User = "bob";
    static constexpr const char *Password = "s3cret";

    std::string start();

    std::filesystem::path root() const { return dir() / "root"; }
    // "http://127.0.0.1:port" + path.
    std::string url(const std::string &path) const { return "http://" + address() + path; }
};

} // namespace qvtest
