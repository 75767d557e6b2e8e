#pragma once

#include "framework/mail/MailMessage.h"

#include <chrono>
#include <string>

namespace qv {

// Limits that keep a dead or stalled mail server from holding a run forever.
struct TMailTimeouts {
    // Establishing the TCP connection.
    std::chrono::milliseconds Connect{std::chrono::seconds(30)};
    // Waiting for any one server reply, the greeting included.
    std::chrono::seconds Response{60};
    // Giving up when the transfer stays below one byte per second this long.
    std::chrono::seconds LowSpeed{60};
};

// Sends the message through the SMTP server Host ("host[:port]", port 25 by
// default): EHLO, AUTH LOGIN only when Password is not empty, MAIL FROM the From
// address, RCPT TO every To, CC and BCC address, then the formatted message.
// Never throws for a failure of the exchange: the result is the cleaned error
// text, empty on success.
[[nodiscard]] std::string SendMailSMTP(const std::string &host, const std::string &username,
                                       const std::string &password, const TMailMessage &message,
                                       const TMailTimeouts &timeouts = {});

} // namespace qv
