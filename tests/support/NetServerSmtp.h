#pragma once

#include "NetServer.h"

#include <string>
#include <vector>

namespace qvtest {

// The one login the SMTP server accepts; AUTH (PLAIN and LOGIN) is offered on the
// plain connection either way, and with no user every login is refused.
struct SmtpLogin {
    std::string user;
    std::string password;
};

// What the server received for one message.
struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    std::string data; // the message bytes as sent, dot-unstuffed
    std::string login; // the authenticated user, empty without AUTH
};

struct SmtpAuthAttempt {
    std::string mechanism;
    std::string login;
    bool accepted = false;
};

// Refusals the server can be told to make, for the failure paths of clients.
struct SmtpRefusals {
    std::string recipient; // RCPT TO for this address is answered 550
    std::string quitReply; // the reply to QUIT instead of "221 Bye", e.g. "421 ..."
};

// aiosmtpd, recording envelopes, messages and AUTH attempts.
class SmtpServer : public NetServer {
public:
    std::string start(const SmtpLogin &login = {}, const SmtpRefusals &refusals = {});

    std::vector<ReceivedMail> messages() const;
    std::vector<SmtpAuthAttempt> authAttempts() const;
};

} // namespace qvtest
