/*
 * Turns raw error texts into display text and builds the socket error text that it later shortens.
 * A message beginning with "Socket Error" (any ASCII case) loses that prefix and everything before
 * the first letter. If no letter follows, the whole message is kept with its line breaks turned
 * into spaces.
 */
#include "framework/text/ErrorText.h"

#include "platform/StringList.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <string_view>
#include <system_error>

namespace qv {

namespace {

// A text shorter than the prefix never matches; the comparison ignores ASCII case only.
bool startsWithAscii(const std::string &text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameTextAscii(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Walks UTF-16 units and joins surrogate pairs, so a letter outside the Basic Multilingual Plane
// also ends the skip; " # 111\r\nConnection refused." becomes "Connection refused.".
std::string dropLeadingNonLetters(const std::string &text)
{
    const QString rest = QString::fromUtf8(text.data(), qsizetype(text.size()));
    qsizetype i = 0;
    while (i < rest.size()) {
        char32_t code = rest.at(i).unicode();
        qsizetype width = 1;
        if (rest.at(i).isHighSurrogate() && i + 1 < rest.size() && rest.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(rest.at(i), rest.at(i + 1));
            width = 2;
        }
        if (QChar::isLetter(code))
            break;
        i += width;
    }
    return rest.mid(i).toStdString();
}

} // namespace

std::string CleanErrorMessage(const std::string &message)
{
    static constexpr std::string_view socketError = "Socket Error";
    std::string result = message;
    if (startsWithAscii(result, socketError)) {
        result = dropLeadingNonLetters(result.substr(socketError.size()));
        // No letter after the prefix, as in "Socket Error # 10": each \r and each \n becomes its
        // own space, so "\r\n" leaves two spaces.
        if (result.empty()) {
            result = message;
            std::replace_if(result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        }
    }
    return result.empty() ? std::string("Unknown Error") : result;
}

std::string SocketErrorMessage(int error)
{
    return "Socket Error # " + std::to_string(error) + "\r\n" + std::error_code(error, std::system_category()).message() +
           ".";
}

} // namespace qv
