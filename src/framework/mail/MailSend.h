#pragma once

#include "framework/mail/MailMessage.h"
#include "platform/net/NetTimeouts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Limits that keep a dead or stalled mail server from holding a run forever.
struct TMailTimeouts {
    // Establishing the TCP connection.
    std::chrono::milliseconds Connect{std::chrono::seconds(30)};
    // Waiting for any one server reply, the greeting included: until it is whole.
    std::chrono::seconds Response{60};
    // Giving up when the message moves fewer than LowSpeedBytes in a LowSpeed
    // period, however steadily it drips (as every network session does).
    std::chrono::seconds LowSpeed{60};
    std::uint64_t LowSpeedBytes = NetTimeouts{}.LowSpeedBytes;
};

// The parts of one SMTP exchange, in order.
enum class TSmtpPhase {
    Connect,    // connection, greeting, EHLO and login
    Send,       // MAIL FROM, RCPT TO and DATA
    Disconnect, // QUIT
};

// What a caller may watch of an exchange. PhaseEntered is told as the exchange
// enters Send and Disconnect (it starts in Connect), so a failure belongs to
// the last phase entered. Abort is called while the exchange waits. An
// exception thrown by either ends the exchange and leaves SendMailSMTP
// unchanged; it is the one exception SendMailSMTP lets out.
struct TSmtpWatch {
    std::function<void(TSmtpPhase)> PhaseEntered;
    AbortCheck Abort;
};

// Sends the message through the SMTP server Host ("host[:port]", port 25 by
// default): EHLO, AUTH LOGIN only when Password is not empty, MAIL FROM the From
// address, RCPT TO every To, CC and BCC address, then the formatted message, and
// QUIT. User name, password and envelope addresses holding CR, LF or NUL are
// refused before anything is sent. Never throws for a failure of the exchange:
// the result is the cleaned error text, empty on success.
[[nodiscard]] std::string SendMailSMTP(const std::string &host, const std::string &username,
                                       const std::string &password, const TMailMessage &message,
                                       const TMailTimeouts &timeouts = {}, const TSmtpWatch &watch = {});

} // namespace qv
