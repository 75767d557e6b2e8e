#include "framework/text/Wildcard.h"

#include "regex/CompiledPattern.h"
#include "regex/Regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv;

TEST(Wildcard, ToRegExEscapesMetacharactersAndNumbersWildcards)
{
    EXPECT_EQ(WildcardToRegEx("a+b*.txt", true), "^a\\+b(.*)\\.txt$");
    EXPECT_EQ(WildcardToRegEx("*.[x]", false), "(.*)\\.\\[x\\]");
    EXPECT_EQ(WildcardToRegEx("$()+.[\\]^{|}", false), "\\$\\(\\)\\+\\.\\[\\\\\\]\\^\\{\\|\\}");
    EXPECT_EQ(WildcardToRegEx("/in/a-b_c:d", false), "/in/a-b_c:d");
    EXPECT_EQ(WildcardToRegEx("", true), "^$");
    // "?" is a group of its own, numbered with the "*" groups
    EXPECT_EQ(WildcardToRegEx("?", false), "([^\\x80-\\xBF][\\x80-\\xBF]*)");
}

TEST(Wildcard, MatchMasksAndRegularExpressions)
{
    struct Case {
        const char *mask, *text;
        bool caseSensitive, isRegex, expected;
    } cases[] = {
        {"*.TXT", "readme.txt", false, false, true},
        {"*.TXT", "readme.txt", true, false, false},
        {"*.txt", "readme.txt.bak", false, false, false}, // a mask fits the whole text
        {"*.txt", "readme", false, false, false},
        {"*.*", "readme", false, false, false},           // "*.*" needs a dot
        {"*.*", "a.b.c", false, false, true},
        {"?.txt", "a.txt", false, false, true},
        {"?.txt", "ab.txt", false, false, false},
        {"?.txt", ".txt", false, false, false},
        {"?.txt", "\xC3\xA9.txt", false, false, true},    // é is one character
        {"??.txt", "\xC3\xA9.txt", false, false, false},
        {"\xC3\x89.txt", "\xC3\xA9.txt", false, false, false}, // no case beyond ASCII
        {"a+b(1).txt", "a+b(1).txt", false, false, true}, // metacharacters are literal
        {"a+b(1).txt", "aab1.txt", false, false, false},
        {"[ab].txt", "a.txt", false, false, false},
        {"[ab].txt", "[AB].txt", false, false, true},
        {"x$^{|}\\.txt", "x$^{|}\\.txt", false, false, true},
        {"*/*.txt", "/home/u/x.txt", false, false, true}, // "*" spans folders
        {"*", "", false, false, true},
        {"", "", false, false, true},
        {"", "a", false, false, false},
        {"*", "two\nlines", false, false, true},
        {"total: ??", "total: 12\r\n", false, false, true}, // the last line's break may stay over
        {"total: ??", "total: 12\n", false, false, true},
        {"^a", "xa", false, true, false},                 // a regex as it stands...
        {"a", "xa", false, true, true},                   // ...matched anywhere
        {"A", "xa", true, true, false},
        {"a.b", "a\nb", false, true, true},
        {"(", "(", false, true, false},                   // invalid: never matches
    };
    for (const Case &c : cases)
        EXPECT_EQ(WildcardMatch(c.mask, c.text, c.caseSensitive, c.isRegex), c.expected)
            << c.mask << " ~ " << c.text << " cs=" << c.caseSensitive << " re=" << c.isRegex;
}

TEST(Wildcard, NameMaskEndsAtTheVeryEnd)
{
    struct Case {
        const char *mask, *name;
        bool expected;
    } cases[] = {
        {"*.txt", "readme.txt", true},
        {"*.txt", "readme.txt\n", false}, // a Linux name may end in a line break
        {"*.txt", "readme.txt\r\n", false},
        {"*", "a\n", true},
        {"*/*.txt", "/in\n/a.txt", true},
        {"*?", "a\r\n", true}, // "?" fits the LF of a CR LF pair
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExMatch(WildcardMatchRegEx(c.mask), c.name, true), c.expected) << c.mask << " ~ " << c.name;
}

// The match patterns leave out groups and a leading "^(.*)"; they must still
// fit exactly the texts the anchored replacement pattern fits, except that a
// name mask does not leave a final line break over.
TEST(Wildcard, MatchPatternsFitWhatTheAnchoredPatternFits)
{
    const char *masks[] = {"", "*", "**", "*a", "**a", "a*", "*a*", "?", "*?", "?*", "*/*.txt", "*.t?t", "a*b*c", "*?x"};
    const char *texts[] = {"", "a", "\n", "a\n", "ba", "ab", "abc", "axbxc", "/in/r.txt", "/in/r.txt/x",
                           "r.txt", "\xC3\xA9", "x\xC3\xA9", "\n/r.tXt", "r.txt\n", "/in/r.txt\r\n", "a\r\n",
                           "\r\nx"};
    for (const char *mask : masks) {
        EXPECT_EQ(CachedPattern(WildcardMatchRegEx(mask), 5)->captureCount, 0u) << mask;
        const std::string anchored = WildcardToRegEx(mask, true);
        // The anchored pattern with its "$" made "\z": to the very end.
        const std::string toTheEnd = anchored.substr(0, anchored.size() - 1) + "\\z";
        for (const char *text : texts)
            for (bool caseLess : {false, true}) {
                EXPECT_EQ(WildcardMatch(mask, text, !caseLess, false), RegExMatch(anchored, text, caseLess))
                    << mask << " ~ " << text << " caseLess=" << caseLess;
                EXPECT_EQ(RegExMatch(WildcardMatchRegEx(mask), text, caseLess), RegExMatch(toTheEnd, text, caseLess))
                    << "name " << mask << " ~ " << text << " caseLess=" << caseLess;
            }
    }
}

TEST(Wildcard, ReplaceRenamesByMasks)
{
    struct Case {
        const char *source, *target, *subject;
        std::string expected;
        int count;
    } cases[] = {
        {"*.txt", "*.bak", "Report.TXT", "Report.bak", 1},
        {"IMG_????", "photo-????", "img_0042", "photo-0042", 1},
        {"*", "*1.txt", "a", "a1.txt", 1},        // the digit does not join "$1"
        {"*", "**1", "a", "a1", 1},               // nor after a wildcard with no source
        {"*.txt", "*.*", "x.txt", "x.", 1},
        {"", "*.old", "a.txt", "a.txt.old", 1},   // an empty source mask is "*"
        {"?*", "*?", "ab", "ba", 1},              // "*" and "?" pair up separately
        {"*", "$(*)[x]\\{1}", "a", "$(a)[x]\\{1}", 1}, // metacharacters stay literal
        {"*", "*$1\\t", "a", "a$1\\t", 1},
        {"?*", "*", "\xC3\xA9" "a", "a", 1},      // never half a character
        {"*?", "?", "ab\xC3\xA9", "\xC3\xA9", 1},
        {"*.txt", "*.bak", "a.doc", "", 0},       // no fit: empty, count 0
    };
    for (const Case &c : cases) {
        int count = -1;
        EXPECT_EQ(WildcardReplace(c.source, c.target, c.subject, false, true, true, count), c.expected)
            << c.source << " -> " << c.target << " on " << c.subject;
        EXPECT_EQ(count, c.count) << c.source << " -> " << c.target << " on " << c.subject;
    }
}

// As the text action replaces: not anchored, "*" as short as it can be. A
// "?" is one character of UTF-8 text, whatever follows it, and one byte of
// Latin-1 text.
TEST(Wildcard, ReplaceTakesWholeCharacters)
{
    struct Case {
        const char *source, *target;
        std::string subject, expected;
        int count;
    } cases[] = {
        {"caf?", "X", "caf\xC3\xA9!", "X!", 1},
        {"x=?", "x=[?]", "x=\xC3\xA9;", "x=[\xC3\xA9];", 1},
        {"?", "<?>", "\xC3\xA9\xC2\xB0", "<\xC3\xA9><\xC2\xB0>", 2}, // U+00B0 is no continuation
        {"*", "-", "\xC3\xA9", "-\xC3\xA9-", 2},                      // nor is an empty match inside one
        {"caf?", "X", "caf\xE9\xB0", "X\xB0", 1},                       // Latin-1: a byte is a character
    };
    for (const Case &c : cases) {
        int count = -1;
        EXPECT_EQ(WildcardReplace(c.source, c.target, c.subject, false, false, false, count), c.expected)
            << c.source << " -> " << c.target << " on " << c.subject;
        EXPECT_EQ(count, c.count) << c.source << " -> " << c.target << " on " << c.subject;
    }
    int count = -1;
    EXPECT_EQ(WildcardReplace("a?.txt", "b?.txt", "a\xC2\xB0.txt", false, true, true, count), "b\xC2\xB0.txt");
}

TEST(Wildcard, ReplaceOptions)
{
    int count = -1;
    EXPECT_EQ(WildcardReplace("*.*", "[*][*]", "a.b.c", false, true, true, count), "[a.b][c]");
    EXPECT_EQ(WildcardReplace("*.*", "[*][*]", "a.b.c", false, true, false, count), "[a][b.c]");
    EXPECT_EQ(WildcardReplace("*.txt", "*.bak", "Report.TXT", true, true, true, count), "");
    EXPECT_EQ(count, 0);
    // Unanchored: every occurrence inside the subject is rewritten.
    EXPECT_EQ(WildcardReplace("a?", "?a", "xa1a2", false, false, true, count), "x1a2a");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(WildcardReplace("o", "0", "foo boo", false, false, true, count), "f00 b00");
    EXPECT_EQ(count, 4);
    // Anchored, the same mask must fit the whole subject.
    EXPECT_EQ(WildcardReplace("o", "0", "foo boo", false, true, true, count), "");
    EXPECT_EQ(count, 0);
}

} // namespace
