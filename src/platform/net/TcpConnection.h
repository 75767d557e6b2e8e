#pragma once

#include "platform/net/HostPort.h"
#include "platform/net/NetTimeouts.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// A plain TCP connection for the line protocols of our own clients (POP3,
// IMAP): connect with a timeout, buffered line and byte reads, every wait
// sliced so the abort check runs between reads. Failures are qv::Exception
// with the system's text; nothing sent or received is logged (it carries
// passwords).
//
// No server holds it longer than the timeouts say, however it trickles: the
// line that starts a reply must be whole within the reply timeout, and the
// rest of a reply must keep moving (nothing for LowSpeed, or fewer than
// LowSpeedBytes in any LowSpeed period, ends it). A read or send broken off
// (timeout, abort, error) closes the connection at once: what would come next
// is out of step with the commands, and no clean-up waits on it again.
class TcpConnection {
public:
    // Connects to the first address of the server that answers.
    TcpConnection(const HostPort &server, const NetTimeouts &timeouts, AbortCheck abort);
    ~TcpConnection();
    TcpConnection(const TcpConnection &) = delete;
    TcpConnection &operator=(const TcpConnection &) = delete;

    // What a read waits for: the start of a reply, or more of one under way.
    enum class Wait { Reply, Data };

    void Send(const std::string &bytes);
    // One line without its CR LF (a bare LF ends a line too).
    std::string ReadLine(Wait wait);
    // Exactly count bytes.
    std::string Read(std::size_t count, Wait wait);
    // Exactly count bytes of a reply under way, handed to sink piece by piece
    // as they arrive: a message's content without holding it. An exception of
    // sink closes the connection like any other failure.
    void ReadTo(std::uint64_t count, const std::function<void(std::string_view)> &sink);
    // Closes the connection now; every later call fails at once. For a reply
    // its reader gave up on midway.
    void Close();

    const HostPort &Server() const { return server_; }
    // What ReadLine and Read took from the connection so far, line ends
    // included (ReadTo's bytes go to their sink and are not counted).
    std::uint64_t ReadBytes() const { return readBytes_; }

private:
    template <typename Work> auto closingOnFailure(Work work);
    std::string readLine(Wait wait);
    void fill(Wait wait);
    // The transfer rule counts from here: the end of a reply's first line.
    void startTransfer();
    // Counts bytes of a reply under way for the transfer rule.
    void received(std::size_t count);
    // At the end of a LowSpeed period: false when the period moved too little.
    bool nextPeriod();
    void startReply();
    bool waitFor(short events, std::chrono::steady_clock::time_point deadline);
    [[noreturn]] void timedOut(const char *doing) const;

    HostPort server_;
    NetTimeouts timeouts_;
    AbortCheck abort_;
    int fd_ = -1;
    std::string buffer_;
    std::size_t start_ = 0; // first unread byte of buffer_
    std::chrono::steady_clock::time_point replyDeadline_;
    std::chrono::steady_clock::time_point periodStart_; // of the transfer rule's current period
    std::chrono::steady_clock::time_point lastData_;
    std::uint64_t periodBytes_ = 0;
    std::uint64_t readBytes_ = 0;
};

} // namespace qv
