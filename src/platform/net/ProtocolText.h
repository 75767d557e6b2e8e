#pragma once

#include <string>

namespace qv {

// Refuses a value that would end a protocol line early (CR, LF) or be cut at a
// NUL, before anything is sent: a password holding CR LF must never become a
// second command. The message names the field (what), never the value, which
// may be a password. Throws qv::Exception.
void RefuseLineBreaks(const std::string &what, const std::string &value);

} // namespace qv

namespace qv {

// The text with every occurrence of secret (a password a server may echo in
// its refusal) replaced by "***". An empty secret changes nothing.
std::string HideSecret(std::string text, const std::string &secret);

} // namespace qv
