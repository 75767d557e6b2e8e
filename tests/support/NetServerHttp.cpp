#include "NetServerHttp.h"

#include <filesystem>

namespace qvtest {

std::string HttpServer::start()
{
    return launch({"http",
                   [](int port, const std::filesystem::path &dir) {
                       std::filesystem::create_directories(dir / "root");
                       return std::vector<std::string>{python(), serverScript("http_server.py"),
                                                       "--port", std::to_string(port),
                                                       "--root", (dir / "root").string(),
                                                       "--user", User,
                                                       "--password", Password};
                   },
                   ""});
}

} // namespace qvtest
