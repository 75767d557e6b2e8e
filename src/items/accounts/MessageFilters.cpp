/*
 * Implements the e-mail source's per-message tests. Each returns true when the message passes, and
 * the shared matches helper lets a disabled or empty pattern pass everything.
 */
#include "items/accounts/MessageFilters.h"

#include "framework/mail/MailUtils.h"
#include "framework/text/Wildcard.h"

namespace qv {

namespace {

bool matches(const TMessagePattern &test, const std::string &text)
{
    if (!test.Enabled || test.Pattern.empty())
        return true;
    return WildcardMatch(test.Pattern, text, test.CaseSensitive, test.Regex);
}

} // namespace

bool MatchesSeenFilter(const MailHeader &header, bool enabled, const std::string &status)
{
    // Checked in this order: disabled or "3" passes, "2" wants a read header, "1" wants an unread
    // one. For example, "" while enabled reaches the final false.
    if (!enabled || status == "3")
        return true;
    if (status == "2")
        return header.Seen();
    if (status == "1")
        return !header.Seen();
    return false;
}

bool MatchesSenderSubjectFilter(const TMailMessage &message, const TMessagePattern &sender,
                                const TMessagePattern &subject)
{
    return matches(sender, message.From.Address) && matches(subject, message.Subject);
}

bool MatchesBodyFilter(const TMailMessage &message, const TMessagePattern &body)
{
    // Repeats matches's own check, so a test that always passes never extracts the body text.
    if (!body.Enabled || body.Pattern.empty())
        return true;
    return matches(body, GetMessageBodyText(message, "plain;html;richtext;enriched"));
}

} // namespace qv
