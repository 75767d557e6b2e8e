#include "platform/net/CurlTransfer.h"

#include "platform/Exception.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <system_error>
#include <utility>

namespace qv {

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The longest wait for a socket between two turns of the transfer: curl
// notices a server that keeps silent past the reply timeout only on its turns.
constexpr int MaxWaitMs = 1000;
// The wait when curl has no socket to watch twice running (a timer of its
// own cuts it short).
constexpr int IdleWaitMs = 10;

constexpr long ReceiveBufferBytes = 512 * 1024;

// How often an upload whose end is held back looks whether the server has
// taken enough.
constexpr int DrainWaitMs = 2;

long seconds(std::chrono::milliseconds span)
{
    return long(std::max<long long>(1, (span.count() + 999) / 1000));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

thread_local std::function<void(std::string_view)> commandSentHook;

} // namespace

std::optional<std::int64_t> AnnouncedTransferSize(const std::string &replyText)
{
    std::size_t end = replyText.size();
    while (end > 0 && (replyText[end - 1] == '.' || replyText[end - 1] == ' '))
        --end;
    const std::string_view bytes(" bytes)");
    if (end < bytes.size() || replyText.compare(end - bytes.size(), bytes.size(), bytes) != 0)
        return std::nullopt;
    end -= bytes.size();
    std::size_t open = end;
    while (open > 0 && isDigit(replyText[open - 1]))
        --open;
    if (open == 0 || open == end || replyText[open - 1] != '(' || end - open > 18)
        return std::nullopt;
    // Within quotes it is part of a name: "... of "/a (5 bytes)"".
    if (std::count(replyText.begin(), replyText.begin() + std::ptrdiff_t(open), '"') % 2 != 0)
        return std::nullopt;
    return std::stoll(replyText.substr(open, end - open));
}

std::string UrlServer(const char *url)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char *host = nullptr;
    char *port = nullptr;
    if (!url || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return "";
    std::string server = host;
    curl_free(host);
    if (curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        server += std::string(":") + port;
        curl_free(port);
    }
    return server;
}

CurlTransfer::CurlTransfer(const NetTimeouts &timeouts, AbortCheck abort)
    : timeouts_(timeouts), abort_(std::move(abort)), pace_(timeouts)
{
    initCurl();
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!curl_ || !multi_) {
        Close();
        throw Exception("Cannot start a network session.");
    }
}

CurlTransfer::~CurlTransfer()
{
    Close();
}

void CurlTransfer::Close()
{
    if (curl_)
        curl_easy_cleanup(curl_);
    curl_ = nullptr;
    // Holds the connection between requests; closing it ends the session.
    if (multi_)
        curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

CURL *CurlTransfer::Start(const std::string &url)
{
    if (!curl_)
        throw Exception("The connection has been closed.");
    curl_easy_reset(curl_); // live connections survive a reset
    sink_ = nullptr;
    source_ = nullptr;
    dataSocket_ = CURL_SOCKET_BAD;
    given_ = taken_ = 0;
    draining_ = sourceEnded_ = false;
    failure_ = nullptr;
    errorBuffer_[0] = 0;
    partial_.clear();
    replyCode_ = 0;
    replyText_.clear();
    statusLine_.clear();
    announcedSize_.reset();
    dataOpened_ = false;
    timedOut_ = false;
    loginDenied_ = false;
    folderRefused_ = false;
    server_ = UrlServer(url.c_str());

    CURL *c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts_.Connect.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(timeouts_.Response));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(timeouts_.Connect.count()));
    // No CURLOPT_LOW_SPEED_*: its limit is an average over a few seconds,
    // which a server that drips a little now and then never falls under.
    // checkPace keeps the reply and transfer rule instead.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    // The trace is read for the server's replies only (it also holds PASS).
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &CurlTransfer::onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    return c;
}

void CurlTransfer::ReceiveInto(Sink sink)
{
    sink_ = std::move(sink);
    // Fewer, larger reads and writes than curl's 16 KiB for a large body.
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
}

// No size for curl: with one it stops asking the source at that size,
// where the source's end could not be held back (onRead). The source ends
// itself.
void CurlTransfer::SendFrom(Source source)
{
    source_ = std::move(source);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlTransfer::onRead);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    curl_easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &CurlTransfer::onSocket);
    curl_easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
}

void CurlTransfer::Perform()
{
    pace_.Starting();
    curl_multi_add_handle(multi_, curl_);
    CURLcode rc = CURLE_OK;
    try {
        rc = run();
    } catch (...) {
        curl_multi_remove_handle(multi_, curl_);
        throw;
    }
    curl_multi_remove_handle(multi_, curl_);
    if (failure_)
        std::rethrow_exception(failure_);
    timedOut_ = rc == CURLE_OPERATION_TIMEDOUT;
    loginDenied_ = rc == CURLE_LOGIN_DENIED;
    folderRefused_ = rc == CURLE_REMOTE_ACCESS_DENIED;
    if (rc != CURLE_OK)
        throw Exception(failureText(rc));
}

// Turns the transfer until it ends. curl_easy_perform would wait up to a
// second whenever curl has nothing to wait for, which curl 7.88 asks for when
// an FTP request's commands are all answered at once (the EPSV reply already
// there when it looks): its next turn opens the data connection, so that turn
// comes at once here.
CURLcode CurlTransfer::run()
{
    bool idle = false;
    for (;;) {
        int running = 0;
        const CURLMcode turned = curl_multi_perform(multi_, &running);
        if (turned != CURLM_OK)
            throw Exception(std::string("Network session failed: ") + curl_multi_strerror(turned));
        if (!running)
            break;
        countTaken();
        checkPace();
        endUploadOnceDrained();
        const bool waiting = hasSocketToWaitFor();
        if (waiting || idle || draining_) {
            const int wait = waiting ? msUntilPaceCheck() : IdleWaitMs;
            curl_multi_poll(multi_, nullptr, 0, draining_ ? std::min(wait, DrainWaitMs) : wait, nullptr);
        }
        idle = !waiting;
    }
    int left = 0;
    for (CURLMsg *message = curl_multi_info_read(multi_, &left); message;
         message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl_)
            return message->data.result;
    }
    return CURLE_OK;
}

// A socket to watch. Timers alone do not count: curl keeps the connect
// timer running while it waits for nothing. A socket above FD_SETSIZE does
// not show, which costs only the short idle waits.
bool CurlTransfer::hasSocketToWaitFor() const
{
    fd_set read, write, error;
    FD_ZERO(&read);
    FD_ZERO(&write);
    FD_ZERO(&error);
    int maxFd = -1;
    curl_multi_fdset(multi_, &read, &write, &error, &maxFd);
    return maxFd >= 0;
}

void CurlTransfer::checkPace()
{
    if (!pace_.Kept())
        timedOut();
}

// The wait for a socket, cut short where the next check of the rule is due.
int CurlTransfer::msUntilPaceCheck() const
{
    return int(std::min<long long>(pace_.UntilCheck().count(), MaxWaitMs));
}

void CurlTransfer::timedOut()
{
    timedOut_ = true;
    throw Exception(timeoutText());
}

std::string CurlTransfer::timeoutText() const
{
    // A download whose reply began was answered: what failed is the rest.
    if (!pace_.AwaitingReply() && !source_)
        return "The server " + server_ + " stopped sending.";
    return "The server " + server_ + " did not answer in time.";
}

std::string CurlTransfer::failureText(CURLcode rc) const
{
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return timeoutText();
    if (replyCode_ >= 400 && !statusLine_.empty())
        return statusLine_;
    if (replyCode_ >= 400)
        return std::to_string(replyCode_) + (replyText_.empty() ? "" : " " + replyText_);
    long osError = 0;
    curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &osError);
    if (osError != 0 && (rc == CURLE_COULDNT_CONNECT || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR))
        return std::error_code(int(osError), std::system_category()).message() + ".";
    return *errorBuffer_ ? std::string(errorBuffer_) : std::string(curl_easy_strerror(rc));
}

ScopedCommandSentHook::ScopedCommandSentHook(std::function<void(std::string_view)> work)
    : previous_(std::exchange(commandSentHook, std::move(work)))
{
}

ScopedCommandSentHook::~ScopedCommandSentHook()
{
    commandSentHook = std::move(previous_);
}

int CurlTransfer::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    auto *me = static_cast<CurlTransfer *>(self);
    if (type == CURLINFO_HEADER_OUT) {
        me->pace_.Sent();
        if (commandSentHook)
            commandSentHook(std::string_view(data, size));
    }
    if (type != CURLINFO_HEADER_IN)
        return 0;
    // The reply's first line is not part of what the transfer moves.
    if (!me->pace_.AwaitingReply())
        me->pace_.Moved(size);
    me->partial_.append(data, size);
    for (auto end = me->partial_.find('\n'); end != std::string::npos; end = me->partial_.find('\n')) {
        std::string line = me->partial_.substr(0, end);
        me->partial_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        me->pace_.ReplyLine();
        me->takeReplyLine(std::move(line));
    }
    return 0;
}

// FTP "550 text" (the last line of "550-" continuations) and HTTP status lines
// "HTTP/1.1 404 Not Found".
void CurlTransfer::takeReplyLine(std::string line)
{
    if (line.rfind("HTTP/", 0) == 0) {
        statusLine_ = line;
        const auto space = line.find(' ');
        line = space == std::string::npos ? std::string() : line.substr(space + 1);
    }
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return;
    if (line.size() > 3 && line[3] == '-')
        return;
    replyCode_ = std::stol(line.substr(0, 3));
    replyText_ = line.size() > 4 ? line.substr(4) : std::string();
    if (replyCode_ == 125 || replyCode_ == 150) {
        dataOpened_ = true;
        announcedSize_ = AnnouncedTransferSize(replyText_);
    }
}

int CurlTransfer::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *me = static_cast<CurlTransfer *>(self);
    if (!me->abort_)
        return 0;
    try {
        me->abort_();
        return 0;
    } catch (...) {
        me->failure_ = std::current_exception();
        return 1;
    }
}

size_t CurlTransfer::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlTransfer *>(self);
    me->pace_.Moved(size * count);
    if (!me->sink_)
        return size * count;
    try {
        me->sink_(std::string_view(data, size * count));
        return size * count;
    } catch (...) {
        me->failure_ = std::current_exception();
        return 0;
    }
}

// The pace rule counts what the server has taken, not what the source gave:
// the socket buffers on both sides may hold megabytes. And the source's end
// waits until the server has taken all but LowSpeedBytes: curl then closes
// the data connection and waits for the closing reply only the reply
// timeout, however much of the upload was still on its way.
size_t CurlTransfer::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlTransfer *>(self);
    if (me->sourceEnded_)
        return 0;
    try {
        const std::size_t got = me->source_(data, size * count);
        me->given_ += got;
        if (got > 0)
            return got;
        me->countTaken();
        if (me->given_ - me->taken_ > me->timeouts_.LowSpeedBytes) {
            me->draining_ = true;
            return CURL_READFUNC_PAUSE;
        }
        me->sourceEnded_ = true;
        return 0;
    } catch (...) {
        me->failure_ = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// The socket an upload goes through is the last one curl opens (passive
// mode) or accepts (active mode) for its request.
int CurlTransfer::onSocket(void *self, curl_socket_t socket, curlsocktype)
{
    static_cast<CurlTransfer *>(self)->dataSocket_ = socket;
    return CURL_SOCKOPT_OK;
}

// What the upload's socket holds that the server has not acknowledged;
// nothing once the connection has ended (a server that refused the rest
// resets it), as no more of it will be taken. Asked only before the
// source's end, while curl keeps the socket open.
std::uint64_t CurlTransfer::unsentBytes() const
{
    if (dataSocket_ == CURL_SOCKET_BAD)
        return 0;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(dataSocket_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED)
        return 0;
    return UnacknowledgedBytes(dataSocket_);
}

// Taken: what curl has written to the socket less what the socket still holds.
void CurlTransfer::countTaken()
{
    if (!source_ || sourceEnded_)
        return;
    curl_off_t written = 0;
    if (curl_easy_getinfo(curl_, CURLINFO_SIZE_UPLOAD_T, &written) != CURLE_OK || written < 0)
        return;
    const std::uint64_t unsent = std::min(unsentBytes(), std::uint64_t(written));
    const std::uint64_t taken = std::uint64_t(written) - unsent;
    if (taken > taken_) {
        pace_.Moved(taken - taken_);
        taken_ = taken;
    }
}

// Lets curl end the upload once the server has taken enough; the closing
// reply then has the reply timeout to come.
void CurlTransfer::endUploadOnceDrained()
{
    if (!draining_)
        return;
    // Held back, the upload may wait long: the abort is asked here too.
    if (abort_)
        abort_();
    if (given_ - taken_ > timeouts_.LowSpeedBytes)
        return;
    draining_ = false;
    sourceEnded_ = true;
    pace_.Sent();
    curl_easy_pause(curl_, CURLPAUSE_CONT);
}

} // namespace qv
