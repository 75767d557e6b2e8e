/*
 * Checks values before they go into a protocol line, masks a secret where the server's text
 * repeats it as a whole word, and builds the login failure message. The functions share no state.
 */
#include "platform/net/ProtocolText.h"

#include "platform/Exception.h"

namespace qv {

void RefuseLineBreaks(const std::string &what, const std::string &value)
{
    // The length 3 keeps the NUL in the set of characters; built from the literal alone, the
    // string would end at the NUL.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw Exception("The " + what + " must not contain line breaks or NUL characters.");
}

} // namespace qv

namespace qv {

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

std::string HideSecret(const std::string &text, const std::string &secret)
{
    if (secret.empty())
        return text;
    // A word character at an end of the secret must not touch one of the text.
    const bool wordFirst = isWordByte(secret.front()), wordLast = isWordByte(secret.back());
    std::string out;
    std::size_t done = 0;
    // A skipped match searches again from at + 1, so overlapping occurrences are still tried. A
    // replaced one sets at = end - 1, so the next search starts just after it. For example, secret
    // "pw" in "pw pw" becomes "*** ***".
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
        const std::size_t end = at + secret.size();
        // Only an end of the secret that is itself a word character needs a non-word neighbour in
        // the text.
        if ((wordFirst && at > 0 && isWordByte(text[at - 1])) || (wordLast && end < text.size() && isWordByte(text[end])))
            continue;
        out.append(text, done, at - done).append("***");
        done = end;
        at = end - 1;
    }
    return out.append(text, done);
}

std::string LoginFailed(const std::string &server, const std::string &refusal)
{
    return "Login to " + server + " failed: " + refusal;
}

} // namespace qv
