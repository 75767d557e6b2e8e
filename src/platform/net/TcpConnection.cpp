/*
 * A non-blocking socket with a buffer that holds bytes received but not yet read. Each public read
 * and Send runs inside closingOnFailure, so any exception closes the socket. Every wait goes
 * through waitFor, which polls in slices and calls abort_ before each one. A reply's first line
 * (Wait::Reply) must arrive before replyDeadline_, which startReply sets. Once that line is whole,
 * startTransfer opens the first LowSpeed period, and Data reads are held to it through received
 * and nextPeriod.
 */
#include "platform/net/TcpConnection.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// Short enough that an abort is noticed at once, long enough to cost nothing.
constexpr std::chrono::milliseconds AbortSlice{100};
// Replies put bulk data in literals or many short lines; a longer line is a
// broken or hostile server, not something to buffer without bound.
constexpr std::size_t MaxLine = 8 * 1024 * 1024;

std::string systemText(int error)
{
    return std::error_code(error, std::system_category()).message() + ".";
}

struct AddrInfoFree {
    void operator()(addrinfo *info) const { freeaddrinfo(info); }
};

std::unique_ptr<addrinfo, AddrInfoFree> resolve(const HostPort &server)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(server.Port);
    // AF_UNSPEC asks for both IPv4 and IPv6 addresses. A failed lookup throws before any socket
    // exists.
    const int rc = getaddrinfo(server.Host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0)
        throw Exception("Cannot find the server " + server.Host + ": " + gai_strerror(rc) + ".");
    return std::unique_ptr<addrinfo, AddrInfoFree>(found);
}

} // namespace

void TcpConnection::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    // Clearing the buffer keeps stale bytes from reaching a later read. With fd_ at -1, every
    // later closingOnFailure call throws at once.
    buffer_.clear();
    start_ = 0;
}

// Refuses work on a closed connection. Any exception from work, including one thrown by abort_ or
// a sink, closes the connection before it is rethrown.
template <typename Work> auto TcpConnection::closingOnFailure(Work work)
{
    if (fd_ < 0)
        throw Exception("The connection to the server " + server_.Text() + " is closed.");
    try {
        return work();
    } catch (...) {
        Close();
        throw;
    }
}

void TcpConnection::timedOut(const char *doing) const
{
    throw Exception("The server " + server_.Text() + " did not " + doing + " in time.");
}

TcpConnection::TcpConnection(const HostPort &server, const NetTimeouts &timeouts, AbortCheck abort)
    : server_(server), timeouts_(timeouts), abort_(std::move(abort))
{
    const auto addresses = resolve(server_);
    // Each failed attempt overwrites this value, so the error reported is the one from the last
    // address tried.
    int lastError = ECONNREFUSED;
    for (const addrinfo *a = addresses.get(); a; a = a->ai_next) {
        // SOCK_NONBLOCK makes connect return EINPROGRESS, so poll can hold the connect to its
        // timeout.
        fd_ = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd_ < 0) {
            lastError = errno;
            continue;
        }
        if (connect(fd_, a->ai_addr, a->ai_addrlen) == 0) {
            startTransfer();
            return;
        }
        lastError = errno;
        if (lastError == EINPROGRESS) {
            // A timeout or abort here closes the socket and leaves the constructor by exception,
            // without trying the remaining addresses.
            closingOnFailure([&] {
                if (!waitFor(POLLOUT, Clock::now() + timeouts_.Connect))
                    timedOut("connect");
            });
            socklen_t length = sizeof lastError;
            // SO_ERROR gives the result of the pending connect: 0 for success, otherwise the error
            // that ends this attempt.
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &lastError, &length);
            if (lastError == 0) {
                startTransfer();
                return;
            }
        }
        Close();
    }
    throw Exception(systemText(lastError));
}

TcpConnection::~TcpConnection()
{
    Close();
}

bool TcpConnection::waitFor(short events, Clock::time_point deadline)
{
    for (;;) {
        // abort_ runs before every slice, so an exception from it ends the wait within about
        // AbortSlice.
        if (abort_)
            abort_();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{fd_, events, 0};
        // Each poll waits for the smaller of the time left and AbortSlice. With 350 ms left, it
        // waits 100, 100, 100 and then 50 ms. EINTR simply polls again.
        const int ready = poll(&wait, 1, int(std::min(left, AbortSlice).count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            throw Exception(systemText(errno));
    }
}

void TcpConnection::Send(const std::string &bytes)
{
    closingOnFailure([&] {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE signal. A
            // full send buffer waits up to LowSpeed for room.
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFor(POLLOUT, Clock::now() + timeouts_.LowSpeed))
                    timedOut("take data");
            } else if (n < 0 && errno != EINTR) {
                throw Exception(systemText(errno));
            }
        }
    });
}

void TcpConnection::startReply()
{
    replyDeadline_ = Clock::now() + timeouts_.Response;
}

bool TcpConnection::nextPeriod()
{
    // A period that moved fewer than LowSpeedBytes fails. A period that moved enough starts a new
    // one counted from now.
    if (periodBytes_ < timeouts_.LowSpeedBytes)
        return false;
    periodStart_ = Clock::now();
    periodBytes_ = 0;
    return true;
}

void TcpConnection::startTransfer()
{
    periodStart_ = lastData_ = Clock::now();
    periodBytes_ = 0;
}

void TcpConnection::received(std::size_t count)
{
    const auto now = Clock::now();
    lastData_ = now;
    periodBytes_ += count;
    // The check runs only once a full LowSpeed period has passed. For example, with LowSpeed at 30
    // s and LowSpeedBytes at 100, a period that moved 40 bytes times out.
    if (now >= periodStart_ + timeouts_.LowSpeed && !nextPeriod())
        timedOut("answer");
}

void TcpConnection::fill(Wait wait)
{
    // Consumed bytes are dropped only when they make up at least half the buffer, which keeps the
    // cost of erasing low. This moves the start of a partly read line.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    for (;;) {
        const auto deadline =
            wait == Wait::Reply ? replyDeadline_ : std::min(periodStart_, lastData_) + timeouts_.LowSpeed;
        if (waitFor(POLLIN, deadline))
            break;
        // Silent for LowSpeed, or a period that moved too little.
        if (wait == Wait::Reply || Clock::now() >= lastData_ + timeouts_.LowSpeed || !nextPeriod())
            timedOut("answer");
    }
    char chunk[16384];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n == 0)
        throw Exception("The server " + server_.Text() + " closed the connection.");
    if (n < 0) {
        // Readiness without data returns with nothing added; the caller's loop waits again.
        if (errno == EAGAIN || errno == EINTR)
            return;
        throw Exception(systemText(errno));
    }
    buffer_.append(chunk, std::size_t(n));
    // Only Data reads count toward the transfer rule. A reply's first line is held only to its
    // deadline.
    if (wait == Wait::Data)
        received(std::size_t(n));
}

std::string TcpConnection::ReadLine(Wait wait)
{
    return closingOnFailure([&] { return readLine(wait); });
}

std::string TcpConnection::readLine(Wait wait)
{
    if (wait == Wait::Reply)
        startReply();
    // Bytes already searched are not searched again: a long line arrives in
    // many pieces. Kept as a length, since fill() may move the line's start.
    std::size_t searched = 0;
    std::size_t end;
    // The search resumes past bytes already searched, measured from start_, which stays valid
    // after fill compacts the buffer.
    while ((end = buffer_.find('\n', start_ + searched)) == std::string::npos) {
        searched = buffer_.size() - start_;
        if (searched > MaxLine)
            throw Exception("The server " + server_.Text() + " sent a line without end.");
        fill(wait);
    }
    if (wait == Wait::Reply)
        startTransfer();
    std::string line = buffer_.substr(start_, end - start_);
    // The count includes the line's end: its LF and any CR before it.
    readBytes_ += end + 1 - start_;
    start_ = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string TcpConnection::Read(std::size_t count, Wait wait)
{
    return closingOnFailure([&] {
        if (wait == Wait::Reply)
            startReply();
        while (buffer_.size() - start_ < count)
            fill(wait);
        if (wait == Wait::Reply)
            startTransfer();
        std::string bytes = buffer_.substr(start_, count);
        start_ += count;
        readBytes_ += count;
        return bytes;
    });
}

void TcpConnection::ReadTo(std::uint64_t count, const std::function<void(std::string_view)> &sink)
{
    closingOnFailure([&] {
        while (count > 0) {
            // The buffer is refilled only once it is empty, and each piece hands over whatever is
            // buffered. The view points into buffer_, so the sink must copy anything it keeps.
            if (start_ == buffer_.size())
                fill(Wait::Data);
            const std::size_t piece = std::size_t(std::min<std::uint64_t>(count, buffer_.size() - start_));
            sink(std::string_view(buffer_).substr(start_, piece));
            start_ += piece;
            count -= piece;
        }
    });
}

} // namespace qv
