#include "platform/net/CurlTransfer.h"

#include "platform/Exception.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace qv {

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long seconds(std::chrono::milliseconds span)
{
    return long(std::max<long long>(1, (span.count() + 999) / 1000));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

CurlTransfer::CurlTransfer(const NetTimeouts &timeouts, AbortCheck abort)
    : timeouts_(timeouts), abort_(std::move(abort))
{
    initCurl();
    curl_ = curl_easy_init();
    if (!curl_)
        throw Exception("Cannot start a network session.");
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
}

CURL *CurlTransfer::Start(const std::string &url)
{
    if (!curl_)
        throw Exception("The connection has been closed.");
    curl_easy_reset(curl_); // live connections survive a reset
    sink_ = nullptr;
    source_ = nullptr;
    failure_ = nullptr;
    errorBuffer_[0] = 0;
    partial_.clear();
    replyCode_ = 0;
    replyText_.clear();
    statusLine_.clear();
    char *host = nullptr;
    CURLU *parsed = curl_url();
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        host_ = host;
        curl_free(host);
    }
    curl_url_cleanup(parsed);

    CURL *c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts_.Connect.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(timeouts_.Response));
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, long(timeouts_.Connect.count()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds(timeouts_.LowSpeed));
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
}

void CurlTransfer::SendFrom(Source source, curl_off_t size)
{
    source_ = std::move(source);
    curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &CurlTransfer::onRead);
    curl_easy_setopt(curl_, CURLOPT_READDATA, this);
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, size);
}

void CurlTransfer::Perform()
{
    const CURLcode rc = curl_easy_perform(curl_);
    if (failure_)
        std::rethrow_exception(failure_);
    if (rc != CURLE_OK)
        throw Exception(failureText(rc));
}

std::string CurlTransfer::failureText(CURLcode rc) const
{
    if (rc == CURLE_OPERATION_TIMEDOUT)
        return "The server " + host_ + " did not answer in time.";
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

int CurlTransfer::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *me = static_cast<CurlTransfer *>(self);
    me->partial_.append(data, size);
    for (auto end = me->partial_.find('\n'); end != std::string::npos; end = me->partial_.find('\n')) {
        std::string line = me->partial_.substr(0, end);
        me->partial_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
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

size_t CurlTransfer::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *me = static_cast<CurlTransfer *>(self);
    try {
        return me->source_(data, size * count);
    } catch (...) {
        me->failure_ = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

} // namespace qv
