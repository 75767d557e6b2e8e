#include "NetServerFtp.h"

#include <filesystem>

namespace qvtest {

std::string FtpServer::start(Options options, const std::string &dieMidRetrOf)
{
    return launch({"ftp",
                   [options, dieMidRetrOf](int port, const std::filesystem::path &dir) {
                       std::filesystem::create_directories(dir / "root" / "home" / User);
                       std::vector<std::string> command{python(), serverScript("ftp_server.py"),
                                                        "--port", std::to_string(port),
                                                        "--root", (dir / "root").string(),
                                                        "--user", User,
                                                        "--password", Password,
                                                        "--login-folder", LoginFolder};
                       if (!options.mlsd)
                           command.push_back("--no-mlsd");
                       if (!dieMidRetrOf.empty()) {
                           command.push_back("--die-mid-retr");
                           command.push_back(dieMidRetrOf);
                       }
                       return command;
                   },
                   "220"});
}

bool FtpServer::received(const std::string &command) const
{
    return output().find("<- " + command) != std::string::npos;
}

} // namespace qvtest
