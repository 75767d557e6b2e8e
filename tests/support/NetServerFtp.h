#pragma once

#include "NetServer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qvtest {

// pyftpdlib serving the folder root() for the one user bob (password
// "s3cret"), whose login folder is /home/bob, not the server's "/". Passive
// and active transfers both work on loopback. A folder holding a file ".mlsd"
// is listed by MLSD as that file says: names no file system holds; ".list"
// does the same for LIST, and ".listing-bytes" (a number) makes both send a
// made-up listing of that many bytes. A RETR reply announces the file's size.
class FtpServer : public NetServer {
public:
    static constexpr const char *User = "bob";
    static constexpr const char *Password = "s3cret";
    static constexpr const char *LoginFolder = "/home/bob";

    // What the server does to an upload after its first cutAfter bytes:
    // drops the rest and says 226, refuses it with 552, resets the data
    // connection, or ends.
    enum class UploadCut { Short, Quota, Reset, Die };
    struct Options {
        bool mlsd = true; // false: MLSD answered with 500, only LIST
        std::size_t cutUploadsAfter = 0; // 0: uploads arrive whole
        UploadCut cut = UploadCut::Short;
        bool refuseDotNames = false; // STOR of a name starting with "." refused (553)
        bool refuseRename = false;   // every RNTO refused (550)
        int uploadBytesPerSecond = 0; // 0: as fast as they come
        bool cwdLevelByLevel = false; // a CWD to more than one folder ("a/b", "/a/b") refused (550)
    };
    // What the server does after sending half of one file: ends, hangs
    // without a word, closes the data connection as if the file were whole
    // (226), or sends the rest one byte every 10 ms.
    enum class MidTransfer { Die, Stall, End, Drip };
    std::string start(Options options) { return start(options, "", MidTransfer::Die); }
    // A server that stops after sending half of the file of this name.
    std::string start(Options options, const std::string &stopMidRetrOf, MidTransfer how);
    std::string start() { return start(Options{}); }

    // The served folder as a local path: root() / "home/bob/x" is "/home/bob/x".
    std::filesystem::path root() const { return dir() / "root"; }
    // Whether the server received a command starting with this text.
    bool received(const std::string &command) const;
    // The commands received so far that begin with command ("CWD"), in order.
    std::vector<std::string> commands(const std::string &command) const;
};

} // namespace qvtest
