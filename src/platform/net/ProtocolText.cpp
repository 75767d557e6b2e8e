#include "platform/net/ProtocolText.h"

#include "platform/Exception.h"

namespace qv {

void RefuseLineBreaks(const std::string &what, const std::string &value)
{
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw Exception("The " + what + " must not contain line breaks or NUL characters.");
}

} // namespace qv
