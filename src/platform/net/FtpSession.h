#pragma once

#include "platform/Exception.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/FtpListing.h"
#include "platform/net/HostPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// A folder listing is held whole while it is parsed; a server must not decide
// how much memory that takes. A million entries of MLSD take about 80 MiB.
constexpr std::size_t MaxListingBytes = 64 * 1024 * 1024;

// A download that ended normally with another number of bytes than the file
// was given with, or an upload the server holds with another size than the
// local file's: that file failed, the session is fine.
class FtpSizeMismatch : public Exception {
public:
    using Exception::Exception;
};

struct FtpLogin {
    std::string Server; // "host[:port]"; a port that is no number means 21
    std::string Username;
    std::string Password;
    bool Passive = true; // EPSV/PASV; otherwise active (PORT/EPRT)
};

// One logged-in FTP session over libcurl.
//
// Paths are "/"-separated. The session keeps a current folder of its own,
// always absolute (the login folder at first), and every request names its
// target by an absolute path, so nothing depends on where the server was left.
// A path argument starting with "/" is absolute; any other is taken below the
// current folder. Remote names are single names: "", ".", "..", "/" and CR,
// LF or NUL in them are refused before anything is sent. Failures are
// qv::Exception with the server's reply ("550 ...") where it gave one; the
// password never reaches a message.
class FtpSession {
public:
    // Connects, logs in and learns the login folder.
    FtpSession(const FtpLogin &login, const NetTimeouts &timeouts = {}, AbortCheck abort = {});

    const std::string &LoginFolder() const { return loginFolder_; }
    const std::string &CurrentFolder() const { return current_; }
    // The absolute form of a path, "." and ".." resolved.
    std::string AbsolutePath(const std::string &path) const;

    // Enters the folder (CWD); fails when the server refuses.
    void ChangeFolder(const std::string &path);
    // Creates the folder and its missing parents; the current folder stays.
    void CreateFolders(const std::string &path);
    // The current folder's entries: MLSD, or LIST when the server does not
    // know MLSD (500/502). A listing larger than MaxListingBytes fails.
    FtpListing List();
    // Downloads a file of the current folder. The local file is replaced only
    // when the download is complete (read-only or not); after a failure it is
    // as it was. Complete means the server's 226 and, where known, as many
    // bytes as the listing gave (listedSize) and as the RETR reply announced;
    // a difference is FtpSizeMismatch.
    void Download(const std::string &name, const std::string &localPath,
                  std::optional<std::int64_t> listedSize = std::nullopt);
    // Uploads a local file into the current folder, replacing a remote file
    // of that name once the upload is complete: under a temporary name
    // first, renamed over the target once the server's size (SIZE) equals
    // the local one. A server that refuses the temporary name or the rename
    // gets the file under its own name, checked the same way. Another size
    // is FtpSizeMismatch, and what the server kept of it is removed.
    void Upload(const std::string &localPath, const std::string &name);
    // Deletes a file of the current folder.
    void Delete(const std::string &name);
    // NOOP, expecting 200.
    void Noop();
    // Ends the session (QUIT); later calls fail.
    void Disconnect();

private:
    class UploadFile;

    // How a request reaches its folder: the whole path in one CWD, unless the
    // server refused that once, or level by level from the root.
    enum class Cwd { AsTheServerTakes, LevelByLevel };
    CURL *start(const std::string &absolutePath, bool folder, Cwd cwd = Cwd::AsTheServerTakes);
    void perform(const std::function<void()> &prepare);
    void quote(const std::vector<std::string> &commands);
    bool store(UploadFile &file, const std::string &path, const std::string &name, bool mayBeRefused);
    bool renamed(const std::string &from, const std::string &to);
    void removeQuietly(const std::string &path);
    std::string inCurrent(const std::string &name) const;

    HostPort server_;
    FtpLogin login_;
    CurlTransfer transfer_;
    std::string loginFolder_ = "/";
    std::string current_ = "/";
    bool mlsdRefused_ = false;
    bool wholePathRefused_ = false; // a CWD to a whole path refused, the same level by level taken
};

} // namespace qv
