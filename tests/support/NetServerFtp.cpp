/*
 * Starts the pyftpdlib script with a command line built from Options and a mid-RETR stop, then
 * reads back the commands the server logged to its output.
 */
#include "NetServerFtp.h"

#include <filesystem>
#include <sstream>

namespace qvtest {

std::string FtpServer::start(Options options, const std::string &stopMidRetrOf, MidTransfer how)
{
    return launch({"ftp",
                   [options, stopMidRetrOf, how](int, const std::filesystem::path &dir) {
                       // bob's login folder must exist under the served root before the server
                       // starts.
                       std::filesystem::create_directories(dir / "root" / "home" / User);
                       std::vector<std::string> command{python(), serverScript("ftp_server.py"),
                                                        "--root", (dir / "root").string(),
                                                        "--user", User,
                                                        "--password", Password,
                                                        "--login-folder", LoginFolder};
                       if (!options.mlsd)
                           command.push_back("--no-mlsd");
                       if (options.cutUploadsAfter > 0) {
                           // Indexed by UploadCut, so the names stay in the enum's order; the kind
                           // of cut only matters when cutUploadsAfter is above 0.
                           const char *const cuts[] = {"short", "quota", "reset", "die"};
                           command.insert(command.end(), {"--cut-stor-after", std::to_string(options.cutUploadsAfter),
                                                          "--cut-how", cuts[int(options.cut)]});
                       }
                       if (options.refuseDotNames)
                           command.push_back("--refuse-dot-names");
                       if (options.refuseRename)
                           command.push_back("--refuse-rename");
                       if (options.cwdLevelByLevel)
                           command.push_back("--cwd-level-by-level");
                       if (options.uploadBytesPerSecond > 0)
                           command.insert(command.end(), {"--stor-bytes-per-second",
                                                          std::to_string(options.uploadBytesPerSecond)});
                       if (!stopMidRetrOf.empty()) {
                           // Indexed by MidTransfer in enum order; with an empty file name the
                           // server never stops mid-RETR and how is ignored.
                           const char *const hows[] = {"die", "stall", "end", "drip"};
                           command.insert(command.end(),
                                          {"--stop-mid-retr", stopMidRetrOf, "--stop-how", hows[int(how)]});
                       }
                       return command;
                   },
                   "220"});
}

bool FtpServer::received(const std::string &command) const
{
    // Looks for the "<- " marker anywhere in the output, so "CWD" also matches a logged "<- CWD
    // /home/bob".
    return output().find("<- " + command) != std::string::npos;
}

std::vector<std::string> FtpServer::commands(const std::string &command) const
{
    std::vector<std::string> lines;
    std::istringstream log(output());
    for (std::string line; std::getline(log, line);)
        if (const auto at = line.find("<- " + command); at != std::string::npos)
            lines.push_back(line.substr(at + 3));
    return lines;
}

} // namespace qvtest
