#include "platform/net/FtpSession.h"

#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileReplacement.h"
#include "platform/PathComponents.h"
#include "platform/TempFileNames.h"
#include "platform/net/ProtocolText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace qv {

namespace {

std::string escaped(const std::string &segment)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : segment) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void checkName(const std::string &name)
{
    RefuseLineBreaks("remote name", name);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw Exception("\"" + name + "\" is no remote file name.");
}

struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

} // namespace

FtpSession::FtpSession(const FtpLogin &login, const NetTimeouts &timeouts, AbortCheck abort)
    : server_(ParseHostPort(login.Server, FtpDefaultPort, PortText::UseDefault)), login_(login),
      transfer_(timeouts, std::move(abort))
{
    RefuseLineBreaks("user name", login.Username);
    RefuseLineBreaks("password", login.Password);
    // No path: curl logs in, asks PWD and stays in the login folder.
    CURL *c = start("", true);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    try {
        transfer_.Perform();
    } catch (const Exception &e) {
        const std::string text = HideSecret(e.what(), login.Password);
        if (transfer_.LoginDenied())
            throw ServerRefusal(LoginFailed(server_.Text(), text));
        throw Exception(text);
    }
    char *entry = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && entry[0] == '/')
        loginFolder_ = AbsolutePath(entry);
    current_ = loginFolder_;
}

// An empty path addresses the login folder without any CWD; any other is
// taken from the root: "CWD /a/b", or "CWD /" and then one level after
// another. One CWD a folder, whatever its depth: every level is a round trip.
CURL *FtpSession::start(const std::string &absolutePath, bool folder, Cwd cwd)
{
    const bool levelByLevel = cwd == Cwd::LevelByLevel || wholePathRefused_;
    std::string path = "/";
    if (!absolutePath.empty()) {
        // "%2F/a" is "CWD /" before "CWD a"; "%2Fa" a whole "CWD /a".
        path += "%2F";
        std::string separator = levelByLevel ? "/" : "";
        for (const std::string &segment : PathComponents(absolutePath)) {
            path += separator + escaped(segment);
            separator = "/";
        }
        if (folder)
            path += "/";
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    const std::string port = std::to_string(server_.Port);
    CURLUcode rc = curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0);
    if (!rc)
        rc = curl_url_set(url.get(), CURLUPART_HOST, server_.UrlHost().c_str(), 0);
    if (!rc)
        rc = curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0);
    if (!rc)
        rc = curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0);
    char *text = nullptr;
    if (!rc)
        rc = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    if (rc)
        throw Exception("Invalid server \"" + server_.Text() + "\": " + curl_url_strerror(rc));
    const std::string full = text;
    curl_free(text);

    CURL *c = transfer_.Start(full);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, login_.Username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, login_.Password.c_str());
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(levelByLevel ? CURLFTPMETHOD_MULTICWD : CURLFTPMETHOD_SINGLECWD));
    if (login_.Passive)
        curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    else
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    return c;
}

// Performs the request prepare sets up. A server that refuses a whole path
// in one CWD gets it again level by level, and so does every later request
// of the session once that was taken; refused that way too, the folder is
// missing, and the whole path is asked for again next time.
void FtpSession::perform(const std::function<void()> &prepare)
{
    prepare();
    try {
        transfer_.Perform();
        return;
    } catch (const Exception &) {
        if (wholePathRefused_ || !transfer_.FolderRefused())
            throw;
    }
    wholePathRefused_ = true;
    prepare();
    try {
        transfer_.Perform();
    } catch (const Exception &) {
        if (transfer_.FolderRefused())
            wholePathRefused_ = false;
        throw;
    }
}

std::string FtpSession::AbsolutePath(const std::string &path) const
{
    RefuseLineBreaks("remote path", path);
    std::vector<std::string> parts = path.starts_with('/') ? std::vector<std::string>() : PathComponents(current_);
    for (const std::string &segment : PathComponents(path)) {
        if (segment == ".")
            continue;
        if (segment == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(segment);
    }
    std::string out;
    for (const std::string &part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string FtpSession::inCurrent(const std::string &name) const
{
    checkName(name);
    return (current_ == "/" ? "" : current_) + "/" + name;
}

void FtpSession::ChangeFolder(const std::string &path)
{
    const std::string target = AbsolutePath(path);
    perform([&] { curl_easy_setopt(start(target, true), CURLOPT_NOBODY, 1L); });
    current_ = target;
}

void FtpSession::CreateFolders(const std::string &path)
{
    // Missing folders are made one level at a time.
    CURL *c = start(AbsolutePath(path), true, Cwd::LevelByLevel);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    transfer_.Perform();
}

FtpListing FtpSession::List()
{
    std::string data;
    const auto collect = [&](std::string_view bytes) {
        if (data.size() + bytes.size() > MaxListingBytes)
            throw Exception("The server " + server_.Text() + " sent a listing of " + current_ + " larger than " +
                            std::to_string(MaxListingBytes / (1024 * 1024)) + " MiB.");
        data.append(bytes);
    };
    if (!mlsdRefused_) {
        try {
            perform([&] {
                curl_easy_setopt(start(current_, true), CURLOPT_CUSTOMREQUEST, "MLSD");
                transfer_.ReceiveInto(collect);
            });
            return ParseMlsdListing(data);
        } catch (const Exception &) {
            if (transfer_.ReplyCode() != 500 && transfer_.ReplyCode() != 502)
                throw;
            mlsdRefused_ = true; // "not understood": this server only lists
            data.clear();
        }
    }
    perform([&] {
        start(current_, true);
        transfer_.ReceiveInto(collect);
    });
    return ParseListListing(data, std::time(nullptr));
}

void FtpSession::Download(const std::string &name, const std::string &localPath,
                          std::optional<std::int64_t> listedSize)
{
    const std::string path = inCurrent(name);
    FileReplacement file(localPath);
    std::int64_t received = 0;
    perform([&] {
        // No SIZE before RETR: a round trip per file that the listing has
        // answered. The server's closing reply (226) comes as well after a
        // transfer cut short, so the sizes given are what tell.
        curl_easy_setopt(start(path, false), CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        // Nothing came before a refused CWD.
        transfer_.ReceiveInto([&](std::string_view bytes) {
            file.Write(bytes);
            received += std::int64_t(bytes.size());
        });
    });
    for (const std::optional<std::int64_t> &size : {listedSize, transfer_.AnnouncedSize()}) {
        if (size && *size != received)
            // More than an unchanged file holds: it was written to meanwhile.
            throw FtpSizeMismatch("The server " + server_.Text() + " sent " + std::to_string(received) +
                                  " bytes of " + name + ", not " + std::to_string(*size) +
                                  (received > *size ? ": the file may have changed on the server." : "."));
    }
    // A file that replaces another is flushed before it takes the name, so a
    // crash leaves the old content or the new. Its folder is not flushed
    // after each of many files: the server still has the file, and a caller
    // that deletes it there makes the download durable first.
    if (!CheckReplaceRule(localPath, ReplaceRule::Always)) {
        file.CommitNew(ReplaceRule::Always);
        return;
    }
    file.Sync();
    file.Commit(ReplaceRule::Always, FileReplacement::Durability::ByCaller);
}

// The file as it was when opened: at most that many bytes are sent, from its
// start each time, so that every try sends the same.
class FtpSession::UploadFile {
public:
    explicit UploadFile(const std::string &path) : path_(path), file_(std::fopen(path.c_str(), "rb"))
    {
        struct stat st;
        if (!file_ || fstat(fileno(file_.get()), &st) != 0)
            ThrowFileError(errno, "Cannot read", path);
        size_ = st.st_size;
    }

    std::int64_t Size() const { return size_; }

    // A read error must fail the upload, not end it early as if complete.
    CurlTransfer::Source FromStart()
    {
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0)
            ThrowFileError(errno, "Cannot read", path_);
        left_ = size_;
        return [this](char *buffer, std::size_t room) {
            const std::size_t got = std::fread(buffer, 1, std::size_t(std::min<std::int64_t>(left_, room)), file_.get());
            if (got == 0 && std::ferror(file_.get()))
                ThrowFileError(errno, "Cannot read", path_);
            left_ -= std::int64_t(got);
            return got;
        };
    }

private:
    std::string path_;
    std::unique_ptr<std::FILE, FileClose> file_;
    std::int64_t size_ = 0;
    std::int64_t left_ = 0;
};

// The server's 226 comes as well after an upload cut short, so the file goes
// up under a temporary name beside its target, its size is checked, and only
// then does it take the target's name: a remote file is never replaced by a
// part of the new one. A server that refuses such a name, or the rename, gets
// the file under its own name, still checked.
void FtpSession::Upload(const std::string &localPath, const std::string &name)
{
    const std::string target = inCurrent(name);
    UploadFile file(localPath);
    const std::string temp = inCurrent(NewTempName(name));
    if (!store(file, temp, name, true)) {
        store(file, target, name, false);
        return;
    }
    if (!renamed(temp, target)) {
        removeQuietly(temp);
        store(file, target, name, false);
    }
}

// Stores the file as path and compares the size the server then gives
// (SIZE, in the same request) with the local one; a server that does not
// give it is taken at its word. False when the server refused the name
// before any data moved and mayBeRefused; other failures throw, and what
// the server kept of a cut upload is removed unless it stopped answering.
bool FtpSession::store(UploadFile &file, const std::string &path, const std::string &name, bool mayBeRefused)
{
    CURL *c = start(path, false);
    transfer_.SendFrom(file.FromStart());
    // "*": a server that refuses SIZE does not fail the upload.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> size(
        curl_slist_append(nullptr, ("*SIZE " + path).c_str()), &curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, size.get());
    try {
        transfer_.Perform();
    } catch (const Exception &) {
        const long code = transfer_.ReplyCode();
        // A full disk or quota is no matter of the name.
        if (mayBeRefused && !transfer_.DataOpened() && code >= 500 && code != 552)
            return false;
        if (transfer_.DataOpened() && !transfer_.TimedOut())
            removeQuietly(path);
        throw;
    }
    const std::string &text = transfer_.ReplyText();
    std::int64_t stored = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stored);
    if (transfer_.ReplyCode() != 213 || error != std::errc() || end != text.data() + text.size() ||
        stored == file.Size())
        return true;
    removeQuietly(path);
    throw FtpSizeMismatch("The server " + server_.Text() + " stored " + std::to_string(stored) + " bytes of " +
                          name + ", not " + std::to_string(file.Size()) + ".");
}

// False when the server refused the rename (5xx).
bool FtpSession::renamed(const std::string &from, const std::string &to)
{
    try {
        quote({"RNFR " + from, "RNTO " + to});
        return true;
    } catch (const Exception &) {
        if (transfer_.ReplyCode() >= 500)
            return false;
        if (!transfer_.TimedOut())
            removeQuietly(from);
        throw;
    }
}

// Clean-up after a failure that has its own message.
void FtpSession::removeQuietly(const std::string &path)
{
    try {
        quote({"DELE " + path});
    } catch (const Exception &) {
    }
}

// From the current folder, where the last request most likely left the
// connection: no CWD to get there.
void FtpSession::quote(const std::vector<std::string> &commands)
{
    CURL *c = start(current_, true);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, &curl_slist_free_all);
    for (const std::string &command : commands)
        list.reset(curl_slist_append(list.release(), command.c_str()));
    curl_easy_setopt(c, CURLOPT_QUOTE, list.get());
    transfer_.Perform();
}

void FtpSession::Delete(const std::string &name)
{
    quote({"DELE " + inCurrent(name)});
}

void FtpSession::Noop()
{
    quote({"NOOP"});
}

void FtpSession::Disconnect()
{
    transfer_.Close();
}

} // namespace qv
