/*
 * Tests TStringList, a list of lines that can be read as name=value pairs, split from or joined
 * into text, and given an object beside each line.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

namespace {

using qv::TStringList;

TEST(StringList, NameValueLookupIsCaseInsensitiveAndFirstWins)
{
    // "plain line" has no '=' and so no name, while "Empty=" has a name with an empty value.
    // "NAME=second" is never found, because the first matching line wins.
    TStringList list{"Name=first", "NAME=second", "plain line", "Path=a=b", "Empty="};
    EXPECT_EQ(list.IndexOfName("name"), 0);
    EXPECT_EQ(list.Values("nAmE"), "first");
    EXPECT_EQ(list.Values("Path"), "a=b"); // only the first "=" separates
    EXPECT_EQ(list.Values("plain line"), "");
    EXPECT_EQ(list.Values("Missing"), "");
    EXPECT_EQ(list.IndexOfName("Empty"), 4);
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Names(3), "Path");
    EXPECT_EQ(list.ValueFromIndex(3), "a=b");
}

TEST(StringList, SettingAValueReplacesAppendsOrRemoves)
{
    TStringList list{"A=1", "B=2"};
    list.SetValue("a", "10");
    list.SetValue("C", "3");
    // An empty value removes the line, and on an absent name it does nothing.
    list.SetValue("B", "");
    list.SetValue("Absent", "");
    // Replacing A=1 through the name a leaves the line spelled "a=10", and "C=3" is appended at
    // the end.
    EXPECT_EQ(list, (TStringList{"a=10", "C=3"}));
}

TEST(StringList, TextSplitsEveryLineBreakAndJoinsWithCrLf)
{
    struct Case {
        const char *text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
    };
    for (const Case &c : cases) {
        TStringList list;
        list.SetText(c.text);
        ASSERT_EQ(list.Count(), static_cast<int>(c.lines.size())) << c.text;
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list[i], c.lines[i]) << c.text;
    }
    EXPECT_EQ((TStringList{"x", "y"}).Text(), "x\r\ny\r\n");
}

TEST(StringList, JoinAndSplitAtASeparatorRoundTrip)
{
    TStringList list;
    // The literal is split so that b is not read as a hex digit of the escape, and the length 4 is
    // given explicitly. Two adjacent separators yield an empty element, and an empty string yields
    // no elements.
    list.SetJoined(std::string("a\x04\x04" "b", 4), "\x04");
    EXPECT_EQ(list, (TStringList{"a", "", "b"}));
    EXPECT_EQ(list.Join("\x04"), std::string("a\x04\x04" "b", 4));
    list.SetJoined("", "\x04");
    EXPECT_TRUE(list.Empty());
}

TEST(StringList, ObjectsTravelWithTheirLines)
{
    TStringList list;
    list.Add("b", 2);
    list.Add("A", 1);
    list.Add("c");
    list.Sort();
    EXPECT_EQ(list[0], "A");
    ASSERT_NE(list.ObjectAs<int>(0), nullptr);
    EXPECT_EQ(*list.ObjectAs<int>(0), 1);
    EXPECT_EQ(*list.ObjectAs<int>(1), 2);
    // "c" was added without an object, so ObjectAs gives nullptr. Objects stay with their lines
    // through Sort and Move.
    EXPECT_EQ(list.ObjectAs<int>(2), nullptr);
    list.Move(0, 2);
    EXPECT_EQ(list, (TStringList{"b", "c", "A"}));
}

} // namespace
