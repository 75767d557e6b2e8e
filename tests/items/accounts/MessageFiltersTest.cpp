/*
 * Tests the three mail filters: seen status on a header's flags, sender followed by subject, and
 * body. Each test runs a table of cases through one free function and names the failing case. As
 * the case names show, a TMessagePattern holds enabled, text, case-sensitive and regex in that
 * order. A mask must fit the whole text while a regex is searched anywhere, and an enabled pattern
 * with empty text passes everything.
 */
#include "items/accounts/MessageFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv;

namespace {

// Builds a message with only a sender address, with no display name, and a subject, which is all
// the sender and subject filters read.
TMailMessage messageFrom(const std::string &address, const std::string &subject)
{
    TMailMessage message;
    message.From = {"", address};
    message.Subject = subject;
    return message;
}

TMailPart textPart(const std::string &type, const std::string &text)
{
    // The content type may carry parameters such as a charset, and the body filter still has to
    // recognise it as plain text.
    TMailPart part;
    part.ContentType = type;
    part.Text = text;
    return part;
}

} // namespace

TEST(MessageFilters, SeenStatus)
{
    const struct {
        bool seen;
        bool enabled;
        const char *status;
        bool passes;
    } cases[] = {
        {true, false, "1", true}, // a disabled test passes everything
        {false, false, "", true},
        {false, true, "1", true},
        {true, true, "1", false},
        {true, true, "2", true},
        {false, true, "2", false},
        {true, true, "3", true},
        {false, true, "3", true},
        {false, true, "", false},
        {true, true, "4", false},
    };
    for (const auto &c : cases) {
        MailHeader header;
        // A message counts as seen when \Seen is among its flags, whatever other flags are set.
        if (c.seen)
            header.Flags = {"\\Answered", "\\Seen"};
        // When enabled, status "1" passes only unseen messages, "2" only seen ones and "3" both,
        // while an empty or unknown status passes nothing.
        EXPECT_EQ(MatchesSeenFilter(header, c.enabled, c.status), c.passes)
            << c.seen << " " << c.enabled << " \"" << c.status << "\"";
    }
}

TEST(MessageFilters, SenderThenSubject)
{
    // A value-initialised pattern is disabled, so it lets every message through.
    const TMessagePattern off{};
    const TMessagePattern domain{true, "*@example.com", false, false};
    const struct {
        const char *what;
        TMessagePattern sender;
        TMessagePattern subject;
        bool passes;
    } cases[] = {
        {"nothing enabled", off, off, true},
        {"mask fits the whole address", domain, off, true},
        {"mask ignoring case", {true, "*@EXAMPLE.COM", false, false}, off, true},
        {"mask with case", {true, "*@EXAMPLE.COM", true, false}, off, false},
        {"mask must fit all of it", {true, "jobs", false, false}, off, false},
        {"regex found anywhere", {true, "ob.@", false, true}, off, true},
        {"anchored regex", {true, "^obs", false, true}, off, false},
        {"enabled but empty", {true, "", true, false}, off, true},
        {"disabled pattern ignored", {false, "nobody", false, false}, off, true},
        {"subject fits", domain, {true, "Report ??", false, false}, true},
        {"subject does not fit", domain, {true, "Invoice*", false, false}, false},
        {"sender fails first", {true, "*@example.org", false, false}, {true, "Report*", false, false}, false},
        {"invalid regex never matches", {true, "(", false, true}, off, false},
    };
    const TMailMessage message = messageFrom("jobs@example.com", "Report 07");
    for (const auto &c : cases)
        EXPECT_EQ(MatchesSenderSubjectFilter(message, c.sender, c.subject), c.passes) << c.what;
}

TEST(MessageFilters, BodyPrefersPlainThenHtml)
{
    TMailMessage both;
    // The HTML part comes first, yet the plain part is the one matched. With no parts at all, the
    // message's Body field is matched instead.
    both.Parts = {textPart("text/html", "<p>total: 12</p>"), textPart("text/plain; charset=utf-8", "total: 12")};
    TMailMessage htmlOnly;
    htmlOnly.Parts = {textPart("text/html", "<p>total: 12</p>")};
    TMailMessage noParts;
    noParts.Body = "total: 12";
    const struct {
        const char *what;
        const TMailMessage &message;
        TMessagePattern body;
        bool passes;
    } cases[] = {
        {"plain text matched", both, {true, "total: ??", false, false}, true},
        {"html ignored beside plain", both, {true, "<p>", false, true}, false},
        {"html when alone", htmlOnly, {true, "<p>", false, true}, true},
        {"body of a message without parts", noParts, {true, "TOTAL*", false, false}, true},
        {"case kept", noParts, {true, "TOTAL*", true, false}, false},
        {"disabled", noParts, {false, "nothing", false, false}, true},
        {"empty pattern", noParts, {true, "", false, false}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesBodyFilter(c.message, c.body), c.passes) << c.what;
}
