#include "platform/net/ProtocolText.h"

#include "platform/Exception.h"

namespace qv {

void RefuseLineBreaks(const std::string &what, const std::string &value)
{
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw Exception("The " + what + " must not contain line breaks or NUL characters.");
}

} // namespace qv

namespace qv {

std::string HideSecret(std::string text, const std::string &secret)
{
    if (secret.empty())
        return text;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

} // namespace qv
