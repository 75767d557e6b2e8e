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

// aiosmtpd, recording envelopes, messages and AUTH attempts.
class SmtpServer : public NetServer {
public:
    std::string start(const SmtpLogin &login = {});

    std::vector<ReceivedMail> messages() const;
    std::vector<SmtpAuthAttempt> authAttempts() const;
};

} // namespace qvtest
