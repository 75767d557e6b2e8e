#pragma once

#include <string>

namespace qv {

// The display form of an error message: a socket error "Socket Error # N\r\n
// text" shows only its text, an empty message reads "Unknown Error", anything
// else is kept as it is.
std::string CleanErrorMessage(const std::string &message);

// A socket error in the form CleanErrorMessage shortens: number and the system's
// text for it, e.g. "Socket Error # 111\r\nConnection refused.".
std::string SocketErrorMessage(int error);

} // namespace qv
