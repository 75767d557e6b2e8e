/*
 * Starts the HTTP script on the served root with bob's credentials and a request log, and reads
 * that log and the server's output back.
 */
#include "NetServerHttp.h"

#include <filesystem>
#include <fstream>

namespace qvtest {

std::string HttpServer::start()
{
    // HTTP servers do not greet, so readiness is the "HTTP/" status line that answers the HEAD
    // probe.
    return launch({"http",
                   [](int, const std::filesystem::path &dir) {
                       std::filesystem::create_directories(dir / "root");
                       return std::vector<std::string>{python(), serverScript("http_server.py"),
                                                       "--root", (dir / "root").string(),
                                                       "--user", User,
                                                       "--password", Password,
                                                       "--log", (dir / "requests.log").string()};
                   },
                   "HTTP/", "HEAD / HTTP/1.0\r\n\r\n"});
}

std::vector<std::string> HttpServer::requests() const
{
    std::vector<std::string> lines;
    // A log that does not exist yet reads as no requests.
    std::ifstream log(dir() / "requests.log");
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

bool HttpServer::stalling() const
{
    // The script writes "stalling " to its output once a /slow/ response has halted.
    return output().find("stalling ") != std::string::npos;
}

} // namespace qvtest
