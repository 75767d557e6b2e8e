/*
 * Picks the text a body filter reads from a message, and removes the files its attachments were
 * saved to. A message without parts gives its Body. Otherwise its text parts are grouped by
 * lowercased subtype, with parts of one subtype joined in order, and the caller's ";"-separated
 * preferences choose the first group that is not empty. Either way the lines come back ended by CR
 * LF.
 */
#include "framework/mail/MailUtils.h"

#include "framework/text/StringUtils.h"
#include "platform/StringList.h"

#include <algorithm>
#include <filesystem>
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
    return text.size() >= prefix.size() && SameTextAscii(std::string_view(text).substr(0, prefix.size()), prefix);
}

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

// "text/plain; charset=x" gives "plain"; nothing is trimmed, so "text/plain ;x"
// gives "plain " and matches no preference.
std::string subtypeOf(const std::string &contentType)
{
    // Skipping five characters drops "text/", which textBySubtype checks before calling; any other
    // caller must check the same.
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
        // Entries keep the order in which their subtype first appears; a second text/plain part is
        // joined onto the first one's entry with the CR LF separator.
        auto entry = std::find_if(table.begin(), table.end(), [&](const auto &e) { return e.first == subtype; });
        if (entry == table.end())
            table.emplace_back(subtype, body);
        else
            AppendWithSeparator(entry->second, body, "\r\n");
    }
    return table;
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
        for (const auto &[subtype, text] : table)
            if (SameTextAscii(subtype, wanted) && !text.empty())
                return text;
    }
    // Body is not consulted once the message has parts, even when no preference matches.
    return {};
}

void DeleteAttachmentFiles(const TMailMessage &message)
{
    for (const TMailPart &part : message.Parts) {
        if (part.Kind != TMailPartKind::Attachment || part.StoredPathName.empty())
            continue;
        // A file already gone, or one that cannot be removed, does not stop the removal of the
        // rest.
        std::error_code ignored;
        std::filesystem::remove(part.StoredPathName, ignored);
    }
}

} // namespace qv
