#include "platform/net/ImapResponse.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ParseImapResponse, ReadsFetchDataWithLiteralsQuotedStringsAndBracketedNames)
{
    const std::string line = "* 3 FETCH (UID 17 FLAGS (\\Seen $Label1) BODY[HEADER] {20})";
    const ImapResponse r = ParseImapResponse(line, {line.find('{')}, {"Subject: (x) {2}\r\n\r\n"});
    ASSERT_TRUE(r.Untagged());
    ASSERT_EQ(r.Values.size(), 4u);
    const ImapValue &data = r.Values[3];
    ASSERT_EQ(data.Type, ImapValue::Kind::List);
    ASSERT_NE(data.Find("uid"), nullptr);
    EXPECT_EQ(data.Find("UID")->Text, "17");
    ASSERT_NE(data.Find("FLAGS"), nullptr);
    ASSERT_EQ(data.Find("FLAGS")->Items.size(), 2u);
    EXPECT_EQ(data.Find("FLAGS")->Items[0].Text, "\\Seen");
    ASSERT_NE(data.Find("BODY[HEADER]"), nullptr);
    EXPECT_EQ(data.Find("BODY[HEADER]")->Type, ImapValue::Kind::String);
    EXPECT_EQ(data.Find("BODY[HEADER]")->Text, "Subject: (x) {2}\r\n\r\n");
    EXPECT_EQ(data.Find("BODY[]"), nullptr);

    const ImapResponse quoted = ParseImapResponse(R"(* 1 FETCH (BODY[] "a \"b\" \\c" UID 2))", {}, {});
    EXPECT_EQ(quoted.Values[3].Find("BODY[]")->Text, R"(a "b" \c)");
}

TEST(ParseImapResponse, ToleratesFreeTextInStatusLines)
{
    const std::string lines[] = {
        "a1 NO [TRYCREATE] Mailbox doesn't exist: x)(\"",
        "* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Flags permitted.",
        "a2 BAD",
        "",
        ")))",
        "* 1 FETCH (UID",
    };
    for (const std::string &line : lines) {
        const ImapResponse r = ParseImapResponse(line, {}, {});
        EXPECT_EQ(r.Line, line);
    }
    const ImapResponse no = ParseImapResponse(lines[0], {}, {});
    EXPECT_EQ(no.TextAfter(2), "[TRYCREATE] Mailbox doesn't exist: x)(\"");
    EXPECT_EQ(ParseImapResponse(lines[2], {}, {}).TextAfter(2), "");
    EXPECT_EQ(ParseImapResponse(lines[1], {}, {}).Values[2].Text, "[PERMANENTFLAGS (\\Deleted \\Seen \\*)]");
}

TEST(ParseImapResponse, ADeeplyNestedLineEndsNestingInsteadOfTheStack)
{
    // Far deeper than a thread's stack holds frames for; the parser's recursion once ran off it here.
    const std::string line = "* 1 FETCH " + std::string(200000, '(');
    const ImapResponse r = ParseImapResponse(line, {}, {});
    ASSERT_EQ(r.Values.size(), 4u);
    const ImapValue *deepest = &r.Values[3];
    int depth = 1;
    while (!deepest->Items.empty() && deepest->Items[0].Type == ImapValue::Kind::List) {
        deepest = &deepest->Items[0];
        ++depth;
    }
    EXPECT_EQ(depth, 100);
    EXPECT_FALSE(deepest->Items.empty()); // the rest is kept as text
}
