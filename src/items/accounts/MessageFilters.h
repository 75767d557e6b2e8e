#pragma once

#include "framework/mail/MailMessage.h"
#include "platform/net/MailSession.h"

#include <string>

namespace qv {

// The e-mail source's tests of one message, in the order the source applies
// them: read status (IMAP4 headers only), sender and subject (on the header),
// body text (on the whole message).

// One text test: a "*"/"?" mask fitting the whole text, or a regular
// expression found anywhere in it. A disabled test, or one with an empty
// pattern, passes every message.
struct TMessagePattern {
    bool Enabled = false;
    std::string Pattern;
    bool CaseSensitive = false;
    bool Regex = false;
};

// Status "1": unread messages only, "2": read ones only, "3": both; any other
// status passes nothing while the test is enabled.
bool MatchesSeenFilter(const MailHeader &header, bool enabled, const std::string &status);
// The sender test on the From address, then the subject test on the subject.
bool MatchesSenderSubjectFilter(const TMailMessage &message, const TMessagePattern &sender,
                                const TMessagePattern &subject);
// The test on the message's readable text: its plain part, else HTML, else
// richtext, else enriched (the body of a message without parts).
bool MatchesBodyFilter(const TMailMessage &message, const TMessagePattern &body);

} // namespace qv
