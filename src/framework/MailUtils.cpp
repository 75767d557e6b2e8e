/*
 * Turns received mail into display text and cleans up after it. GetMessageBodyText groups a
 * multipart message's text parts by lower-cased subtype, with CR LF line ends, then walks the
 * preference list for the first non-empty group. CleanErrorMessage shortens the "Socket Error"
 * texts that SocketErrorMessage builds. DeleteAttachmentFiles removes the stored attachment files.
 */
#include "framework/MailUtils.h"

#include "framework/StringUtils.h"
#include "platform/StringList.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Each line ended by CR LF, whatever line ends the text came with.
std::string crLfLines(const std::string &text)
{
    TStringList lines;
    lines.SetText(text);
    return lines.Text();
}

bool startsWithAscii(const std::string &text, std::string_view prefix)
{
    // Only the prefix's length is compared, case-insensitively in ASCII; a text shorter than the
    // prefix never matches.
    return text.size() >= prefix.size() && SameTextAscii(std::string_view(text).substr(0, prefix.size()), prefix);
}

std::string lowerAscii(std::string text)
{
    // Only A to Z change, so the bytes of UTF-8 letters pass through untouched.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

// "text/plain; charset=x" gives "plain"; nothing is trimmed, so "text/plain ;x"
// gives "plain " and matches no preference.
std::string subtypeOf(const std::string &contentType)
{
    // The part before ';' is taken, then substr(5) skips the "text/" that textBySubtype has
    // checked for, so "text/HTML; charset=utf-8" gives "html".
    return lowerAscii(contentType.substr(0, contentType.find(';')).substr(5));
}

using SubtypeTable = std::vector<std::pair<std::string, std::string>>;

SubtypeTable textBySubtype(const TMailMessage &message)
{
    SubtypeTable table;
    for (const TMailPart &part : message.Parts) {
        if (part.Kind != TMailPartKind::Text || !startsWithAscii(part.ContentType, "text/"))
            continue;
        const std::string subtype = subtypeOf(part.ContentType);
        const std::string body = crLfLines(part.Text);
        // Subtypes keep their first-seen order; a later part of a known subtype is appended to
        // that subtype's text with CR LF between.
        auto entry = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.first == subtype; });
        if (entry == table.end())
            table.emplace_back(subtype, body);
        else
            AppendWithSeparator(entry->second, body, "\r\n");
    }
    return table;
}

std::string dropLeadingNonLetters(const std::string &text)
{
    // Decoded to QString so that letters beyond ASCII are recognised.
    const QString rest = QString::fromUtf8(text.data(), qsizetype(text.size()));
    qsizetype i = 0;
    while (i < rest.size()) {
        char32_t code = rest.at(i).unicode();
        qsizetype width = 1;
        // A character beyond the BMP is a surrogate pair in QString; its halves are joined so
        // isLetter sees the whole code point, and both halves are skipped together.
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

std::string GetMessageBodyText(const TMailMessage &message, const std::string &preferences)
{
    if (message.Parts.empty())
        return crLfLines(message.Body);
    const SubtypeTable table = textBySubtype(message);
    std::string rest = preferences;
    while (!rest.empty()) {
        const std::string wanted = CutFirst(rest, ";");
        // Preferences are tried in order, so "html;plain" returns the plain text when every html
        // part is empty.
        for (const auto &[subtype, text] : table)
            if (SameTextAscii(subtype, wanted) && !text.empty())
                return text;
    }
    // No preferred subtype has text: the empty text, even if other text parts exist.
    return {};
}

void DeleteAttachmentFiles(const TMailMessage &message)
{
    for (const TMailPart &part : message.Parts) {
        if (part.Kind != TMailPartKind::Attachment || part.StoredPathName.empty())
            continue;
        std::error_code ignored;
        // The error_code overload keeps a missing or undeletable file from throwing.
        std::filesystem::remove(part.StoredPathName, ignored);
    }
}

std::string CleanErrorMessage(const std::string &message)
{
    static constexpr std::string_view socketError = "Socket Error";
    std::string result = message;
    if (startsWithAscii(result, socketError)) {
        // For example, "Socket Error # 111\r\nConnection refused." leaves " # 111\r\nConnection
        // refused.", whose leading non-letters drop to give "Connection refused.".
        result = dropLeadingNonLetters(result.substr(socketError.size()));
        // Nothing after the prefix is a letter, as in "Socket Error # 5": the whole message is
        // kept, with its line breaks turned into spaces.
        if (result.empty()) {
            result = message;
            std::replace_if(result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        }
    }
    return result.empty() ? std::string("Unknown Error") : result;
}

std::string SocketErrorMessage(int error)
{
    // The system's text for the error number follows a CR LF, the layout that CleanErrorMessage
    // looks for.
    return "Socket Error # " + std::to_string(error) + "\r\n" + std::error_code(error, std::system_category()).message() +
           ".";
}

} // namespace qv
