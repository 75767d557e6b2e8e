#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// The program's failures: an exception whose message is the (already
// translated) text the user sees in the error box or the log.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv
