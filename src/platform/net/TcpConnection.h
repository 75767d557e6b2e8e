#pragma once

#include "platform/net/HostPort.h"
#include "platform/net/NetTimeouts.h"

#include <cstddef>
#include <string>

namespace qv {

// A plain TCP connection for the line protocols of our own clients (POP3,
// IMAP): connect with a timeout, buffered line and byte reads, every wait
// sliced so the abort check runs between reads. Failures are qv::Exception
// with the system's text; nothing sent or received is logged (it carries
// passwords).
class TcpConnection {
public:
    // Connects to the first address of the server that answers.
    TcpConnection(const HostPort &server, const NetTimeouts &timeouts, AbortCheck abort);
    ~TcpConnection();
    TcpConnection(const TcpConnection &) = delete;
    TcpConnection &operator=(const TcpConnection &) = delete;

    // How long a read may wait: the start of a reply, or more of one under way.
    enum class Wait { Reply, Data };

    void Send(const std::string &bytes);
    // One line without its CR LF (a bare LF ends a line too).
    std::string ReadLine(Wait wait);
    // Exactly count bytes.
    std::string Read(std::size_t count, Wait wait);

    const HostPort &Server() const { return server_; }

private:
    void fill(Wait wait);
    void waitFor(short events, std::chrono::milliseconds limit, const char *doing);

    HostPort server_;
    NetTimeouts timeouts_;
    AbortCheck abort_;
    int fd_ = -1;
    std::string buffer_;
    std::size_t start_ = 0; // first unread byte of buffer_
};

} // namespace qv
