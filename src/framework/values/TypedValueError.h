#pragma once

#include "platform/Exception.h"

#include <string>

namespace qv {

// A text that does not convert to the value type asked for. Every conversion of
// the program words it the same way: "'abc' is not a valid integer value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// kind names the type as the message shows it: "integer value", "date", ...
inline EConvertError ConversionError(const std::string &text, const std::string &kind)
{
    return EConvertError("'" + text + "' is not a valid " + kind);
}

} // namespace qv
