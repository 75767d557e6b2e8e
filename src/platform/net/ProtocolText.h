#pragma once

#include "platform/Exception.h"

#include <string>

namespace qv {

// Refuses a value that would end a protocol line early (CR, LF) or be cut at a
// NUL, before anything is sent: a password holding CR LF must never become a
// second command. The message names the field (what), never the value, which
// may be a password. Throws qv::Exception.
void RefuseLineBreaks(const std::string &what, const std::string &value);

} // namespace qv

namespace qv {

// The text with every whole occurrence of secret (a password a server may
// echo in its refusal), as it was sent, replaced by "***": not where it
// stands inside a word ("e" in "Authentication"), which would garble the
// text and tell the password's letters all the same. An empty secret
// changes nothing.
std::string HideSecret(const std::string &text, const std::string &secret);

// A server's refusal of a command, in the server's own words.
class ServerRefusal : public Exception {
public:
    using Exception::Exception;
};

// "Login to HOST:PORT failed: " followed by the server's refusal.
std::string LoginFailed(const std::string &server, const std::string &refusal);

} // namespace qv
