#pragma once

#include <string>

namespace qv {

// An IMAP mailbox name from UTF-8 to the modified UTF-7 of the protocol:
// printable ASCII stays ("&" becomes "&-"), every other run is UTF-16 in
// base64 with "," for "/" between "&" and "-". Throws qv::Exception for text
// that is no UTF-8.
std::string EncodeModifiedUtf7(const std::string &utf8);

} // namespace qv
