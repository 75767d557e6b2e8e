#include "framework/mail/MailSend.h"

#include "framework/text/ErrorText.h"
#include "platform/StringList.h"
#include "platform/net/HostPort.h"
#include "platform/net/ProtocolText.h"
#include "platform/net/TransferPace.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace qv {

namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCleanup {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// Follows the exchange through libcurl's trace: remembers the server's last
// complete reply, so that a refusal reaches the user in the server's own words
// rather than as a bare reply code, and tells the watcher which phase the
// commands sent belong to. Nothing of the trace is kept or logged.
//
// It also keeps the message moving: curl ends each reply that is not whole
// within the reply timeout itself, but its low-speed limit is an average that
// a server reading the message a few bytes at a time never falls under. While
// the message goes out, the pace rule of the other sessions judges it, up to
// the server's taking its last byte: the system may hold megabytes of it
// still unsent when curl has read it all, and curl's wait for the reply
// starts as soon as it has passed on the end.
class ExchangeTracker {
public:
    ExchangeTracker(const TSmtpWatch &watch, const NetTimeouts &timeouts, std::FILE *message)
        : watch_(watch), pace_(timeouts), message_(message)
    {
    }

    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        auto *me = static_cast<ExchangeTracker *>(self);
        if (type == CURLINFO_HEADER_IN) {
            if (!me->pace_.AwaitingReply())
                me->pace_.Moved(size);
            me->feed(std::string_view(data, size));
        } else if (type == CURLINFO_HEADER_OUT) {
            me->pace_.Sent();
            me->commandSent(std::string_view(data, size));
        }
        return 0;
    }

    // The message, counted for the pace rule as curl takes it; at its end,
    // once the server has taken it all.
    static size_t onRead(char *data, size_t size, size_t count, void *self)
    {
        auto *me = static_cast<ExchangeTracker *>(self);
        const std::size_t got = std::fread(data, 1, size * count, me->message_);
        if (got == 0 && (std::ferror(me->message_) || !me->taken()))
            return CURL_READFUNC_ABORT;
        me->sending_ = got > 0;
        me->pace_.Moved(got);
        return got;
    }

    // Between the waits: a watcher's exception, or the abort check's, ends the
    // exchange.
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *me = static_cast<ExchangeTracker *>(self);
        me->checkAbort();
        if (me->sending_ && !me->pace_.Kept())
            me->stalled_ = true;
        return me->failure_ || me->stalled_ ? 1 : 0;
    }

    // The connection's socket, to see what the server has taken.
    static int onSocket(void *self, curl_socket_t socket, curlsocktype)
    {
        static_cast<ExchangeTracker *>(self)->socket_ = socket;
        return CURL_SOCKOPT_OK;
    }

    int code() const { return code_; }
    const std::string &text() const { return text_; }
    bool quitSent() const { return phase_ == TSmtpPhase::Disconnect; }
    const std::exception_ptr &failure() const { return failure_; }
    // The server took the message too slowly.
    bool stalled() const { return stalled_; }

private:
    void checkAbort()
    {
        if (failure_ || !watch_.Abort)
            return;
        try {
            watch_.Abort();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    // Waits until the server has taken (acknowledged) every byte of the
    // message the system still holds, under the pace rule; false when it
    // broke the rule or the exchange was aborted.
    bool taken()
    {
        std::uint64_t held = 0;
        for (std::uint64_t before = 0; (held = UnacknowledgedBytes(socket_)) > 0; before = held) {
            if (before > held)
                pace_.Moved(before - held);
            checkAbort();
            if (!pace_.Kept())
                stalled_ = true;
            if (failure_ || stalled_)
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(pace_.UntilCheck(), TakenCheckInterval));
        }
        return true;
    }

    static constexpr std::chrono::milliseconds TakenCheckInterval{50};

    static bool startsWith(std::string_view data, std::string_view command)
    {
        return data.size() >= command.size() && SameTextAscii(data.substr(0, command.size()), command);
    }

    void commandSent(std::string_view data)
    {
        if (phase_ == TSmtpPhase::Connect && startsWith(data, "MAIL FROM:"))
            enter(TSmtpPhase::Send);
        else if (startsWith(data, "QUIT") && phase_ == TSmtpPhase::Send && lastCommandAccepted())
            enter(TSmtpPhase::Disconnect);
        else if (startsWith(data, "QUIT"))
            closingFailure_ = true;
    }

    bool lastCommandAccepted() const { return code_ >= 200 && code_ < 400; }

    void enter(TSmtpPhase phase)
    {
        phase_ = phase;
        // The reply that counts from here on is the one to this phase.
        code_ = 0;
        text_.clear();
        if (!watch_.PhaseEntered || failure_)
            return;
        try {
            watch_.PhaseEntered(phase);
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    void feed(std::string_view data)
    {
        partial_.append(data);
        for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
            std::string line = partial_.substr(0, end);
            partial_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // From the go-ahead for the message on, the message is judged by
            // what it moves, not by a reply timeout.
            pace_.ReplyLine();
            takeLine(line);
        }
    }

    // "250-first" continues a reply, "250 last" (or a bare "250") ends it.
    void takeLine(const std::string &line)
    {
        if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
            return;
        if (line.size() > 4) {
            if (!pending_.empty())
                pending_ += ' ';
            pending_ += line.substr(4);
        }
        if (line.size() == 3 || line[3] != '-') {
            // The reply to the QUIT that closes a failed exchange must not
            // hide the refusal that failed it.
            if (!closingFailure_) {
                code_ = std::stoi(line.substr(0, 3));
                text_ = std::move(pending_);
            }
            pending_.clear();
        }
    }

    const TSmtpWatch &watch_;
    TransferPace pace_;
    std::FILE *message_;
    curl_socket_t socket_ = CURL_SOCKET_BAD;
    bool sending_ = false; // the message taken in part, not yet to its end
    bool stalled_ = false;
    TSmtpPhase phase_ = TSmtpPhase::Connect;
    bool closingFailure_ = false;
    std::exception_ptr failure_;
    std::string partial_;
    std::string pending_;
    int code_ = 0;
    std::string text_;
};

std::string localHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !*name)
        return "localhost";
    return name;
}

// The URL for the server, built part by part so that nothing in the host text can
// add a user, a path or another scheme. Throws the reason when it is no host.
std::string smtpUrl(const std::string &server, std::string &serverText)
{
    HostPort address;
    try {
        address = ParseHostPort(server, SmtpDefaultPort);
    } catch (const std::exception &e) {
        throw std::runtime_error("Invalid server \"" + server + "\": " + e.what());
    }
    serverText = address.Text();
    const std::string host = address.UrlHost();
    const std::string port = std::to_string(address.Port);
    std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    // The path names the domain announced with EHLO.
    const std::string path = "/" + localHostName();
    CURLUcode rc = curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0);
    if (!rc)
        rc = curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0);
    if (!rc)
        rc = curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0);
    if (!rc)
        rc = curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), CURLU_URLENCODE);
    char *text = nullptr;
    if (!rc)
        rc = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    if (rc)
        throw std::runtime_error("Invalid server \"" + server + "\": " + curl_url_strerror(rc));
    std::string out = text;
    curl_free(text);
    return out;
}

std::string failureText(CURLcode rc, CURL *curl, const ExchangeTracker &reply, const char *errorBuffer,
                        const std::string &server)
{
    if (reply.stalled())
        return "The server " + server + " did not take data in time.";
    // As the other sessions say it: curl's own text names neither the
    // server nor what it waited for.
    const bool timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    if (timedOut)
        return "The server " + server + " did not answer in time.";
    if (rc == CURLE_LOGIN_DENIED)
        return LoginFailed(server, reply.code() >= 400 && !reply.text().empty() ? reply.text()
                                                                                  : std::string(curl_easy_strerror(rc)));
    if (reply.code() >= 400 && !reply.text().empty())
        return reply.text();
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    if (osError != 0)
        return SocketErrorMessage(int(osError));
    return *errorBuffer ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
}

std::unique_ptr<std::FILE, FileClose> spooledMessage(const TMailMessage &message)
{
    std::unique_ptr<std::FILE, FileClose> spool(std::tmpfile());
    if (!spool)
        throw std::runtime_error("Cannot create a temporary file for the message.");
    WriteMailMessage(message, spool.get());
    std::rewind(spool.get());
    return spool;
}

// Nothing the caller passes may end a protocol line early.
void refuseLineBreaks(const std::string &username, const std::string &password, const TMailMessage &message)
{
    RefuseLineBreaks("user name", username);
    RefuseLineBreaks("password", password);
    RefuseLineBreaks("sender address", message.From.Address);
    for (const std::string &address : message.RecipientAddresses())
        RefuseLineBreaks("recipient address", address);
}

// A server that refuses QUIT leaves the exchange unfinished, although the
// message may have been taken: that is a failure of the Disconnect phase.
std::string quitFailure(const ExchangeTracker &exchange)
{
    if (!exchange.quitSent() || exchange.code() < 400)
        return {};
    return exchange.text().empty() ? "QUIT refused (" + std::to_string(exchange.code()) + ")" : exchange.text();
}

// The exchange itself; the raw error text, empty on success. An exception of
// the watcher ends it early and is handed back in watcherFailure.
std::string send(const std::string &server, const std::string &username, const std::string &password,
                 const TMailMessage &message, const TMailTimeouts &timeouts, const TSmtpWatch &watch,
                 std::exception_ptr &watcherFailure)
{
    std::string serverText;
    const std::string url = smtpUrl(server, serverText);
    refuseLineBreaks(username, password, message);
    std::unique_ptr<curl_slist, SlistFree> recipients;
    for (const std::string &address : message.RecipientAddresses())
        recipients.reset(curl_slist_append(recipients.release(), ("<" + address + ">").c_str()));
    if (!recipients)
        return "No recipient address given.";
    // Spooled to a file first: attachments may be large, and an unreadable one
    // fails before the server is contacted.
    const auto spool = spooledMessage(message);

    initCurl();
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl)
        return "Cannot start an SMTP session.";
    CURL *c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    NetTimeouts pace;
    pace.Connect = timeouts.Connect;
    pace.Response = timeouts.Response;
    pace.LowSpeed = timeouts.LowSpeed;
    pace.LowSpeedBytes = timeouts.LowSpeedBytes;
    ExchangeTracker exchange(watch, pace, spool.get());
    const std::string mailFrom = "<" + message.From.Address + ">";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &ExchangeTracker::onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ExchangeTracker::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &ExchangeTracker::onSocket);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &exchange);
    // The connection ends with the transfer, so QUIT is sent (and its reply
    // read) while this handle still watches the exchange.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts.Connect.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(timeouts.Response.count()));
    // Only a server gone silent: once the whole message was read, curl may
    // still hold its end unsent, where the pace rule no longer looks.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(timeouts.LowSpeed.count()));
    if (!password.empty()) {
        // A user name without a password logs in with nothing at all.
        curl_easy_setopt(c, CURLOPT_USERNAME, username.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ExchangeTracker::onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &exchange);

    const CURLcode rc = curl_easy_perform(c);
    watcherFailure = exchange.failure();
    const std::string error = rc == CURLE_OK ? quitFailure(exchange) : failureText(rc, c, exchange, errorBuffer, serverText);
    return HideSecret(error, password);
}

} // namespace

std::string SendMailSMTP(const std::string &host, const std::string &username, const std::string &password,
                         const TMailMessage &message, const TMailTimeouts &timeouts, const TSmtpWatch &watch)
{
    std::exception_ptr watcherFailure;
    std::string error;
    try {
        error = send(host, username, password, message, timeouts, watch, watcherFailure);
    } catch (const std::exception &e) {
        error = e.what();
        if (error.empty())
            error = "Unknown Error";
    }
    if (watcherFailure)
        std::rethrow_exception(watcherFailure);
    return error.empty() ? error : CleanErrorMessage(error);
}

} // namespace qv
