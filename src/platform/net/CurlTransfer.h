#pragma once

#include "platform/net/NetTimeouts.h"
#include "platform/net/TransferPace.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// One libcurl easy handle for the sessions over libcurl (FTP, HTTP), turned
// by a multi handle of its own, which keeps the connection between requests.
// Each request starts from fresh options on the same handle, so an FTP
// session keeps its logged-in connection. Perform turns a failure into qv::Exception
// with the server's own reply where it gave one (FTP "550 No such file",
// HTTP its status line "HTTP/1.1 404 Not Found"); an exception thrown by the
// abort check or a data callback ends the transfer and comes out unchanged.
// The exchange is watched only for the server's replies: nothing is logged.
//
// No server holds a request longer than the timeouts say, however it
// trickles (TransferPace).
class CurlTransfer {
public:
    using Sink = std::function<void(std::string_view)>;
    // Fills the buffer, returns the number of bytes (0 at the end).
    using Source = std::function<std::size_t(char *, std::size_t)>;

    CurlTransfer(const NetTimeouts &timeouts, AbortCheck abort);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    // Clears the options of the last request and sets the common ones:
    // timeouts, abort check, no signals, reply watching.
    CURL *Start(const std::string &url);
    void ReceiveInto(Sink sink);
    void SendFrom(Source source);
    void Perform();
    // Ends the connection (FTP: QUIT).
    void Close();

    // The last reply's code and text ("550", "No such file").
    long ReplyCode() const { return replyCode_; }
    const std::string &ReplyText() const { return replyText_; }
    // Whether the server said it was opening the data connection (FTP 125
    // or 150): a failure after that is not a refusal of the request itself.
    bool DataOpened() const { return dataOpened_; }
    // HTTP: the last response's status line as the server wrote it.
    const std::string &StatusLine() const { return statusLine_; }
    // Whether the last request failed because the server did not answer in
    // time: asking it anything more would wait as long again.
    bool TimedOut() const { return timedOut_; }
    // Whether the last request failed because the server refused the login.
    bool LoginDenied() const { return loginDenied_; }
    // FTP: whether the last request failed because the server refused to
    // change to its folder (CWD) or to create one (MKD).
    bool FolderRefused() const { return folderRefused_; }
    // The size the server announced for the data it was about to send (FTP
    // "150 Opening ... (1000 bytes)."), when it did.
    std::optional<std::int64_t> AnnouncedSize() const { return announcedSize_; }

private:
    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self);
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static int onSocket(void *self, curl_socket_t socket, curlsocktype purpose);
    std::uint64_t unsentBytes() const;
    void countTaken();
    void endUploadOnceDrained();
    void takeReplyLine(std::string line);
    std::string failureText(CURLcode rc) const;
    CURLcode run();
    bool hasSocketToWaitFor() const;
    // Ends a request that broke the pace rule.
    void checkPace();
    int msUntilPaceCheck() const;
    [[noreturn]] void timedOut();
    std::string timeoutText() const;

    CURL *curl_ = nullptr;
    CURLM *multi_ = nullptr;
    NetTimeouts timeouts_;
    AbortCheck abort_;
    Sink sink_;
    Source source_;
    // An upload: the socket that carries it (the last one curl opened or
    // accepted), what the source gave, what the server has taken of that,
    // and whether the source's end is held back until the server has taken
    // nearly all.
    curl_socket_t dataSocket_ = CURL_SOCKET_BAD;
    std::uint64_t given_ = 0;
    std::uint64_t taken_ = 0;
    bool draining_ = false;
    bool sourceEnded_ = false;
    std::exception_ptr failure_;
    std::string server_; // "host:port", for messages
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::string partial_;
    long replyCode_ = 0;
    std::string replyText_;
    std::string statusLine_; // HTTP: the last response's status line, as the server wrote it
    std::optional<std::int64_t> announcedSize_;
    bool dataOpened_ = false;
    bool timedOut_ = false;
    bool loginDenied_ = false;
    bool folderRefused_ = false;
    TransferPace pace_;
};

// The size a server announces at the end of its reply for the data it is
// about to send, "150 Opening ... for f.bin (1000 bytes)." (a final "."
// allowed), as many do; none elsewhere in the text or within quotes, where it
// is part of a file name.
std::optional<std::int64_t> AnnouncedTransferSize(const std::string &replyText);

// The server a URL names, "host:port" (the scheme's port when it gives
// none), for messages; empty when it is no URL.
std::string UrlServer(const char *url);

// Work a test runs right after a session has sent a command to the server
// and before it looks for the reply, given the command line: a pause there
// makes the reply arrive first every time, as it does now and then from a
// fast server. Per thread; production code never sets one.
class ScopedCommandSentHook {
public:
    explicit ScopedCommandSentHook(std::function<void(std::string_view command)> work);
    ~ScopedCommandSentHook();
    ScopedCommandSentHook(const ScopedCommandSentHook &) = delete;
    ScopedCommandSentHook &operator=(const ScopedCommandSentHook &) = delete;

private:
    std::function<void(std::string_view)> previous_;
};

} // namespace qv
