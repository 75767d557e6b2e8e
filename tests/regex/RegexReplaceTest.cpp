#include "regex/QvRegEx.h"
#include "regex/Regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv;

struct ReplaceCase {
    const char *pattern;
    std::string subject;
    std::string replacement;
    std::string expected;
    int count;
};

// Every case holds for RegExReplace and for a RegExReplacer compiled once.
void expectReplace(const ReplaceCase &c, bool caseLess = true, bool unGreedy = false)
{
    int count = -99;
    EXPECT_EQ(RegExReplace(c.pattern, c.subject, c.replacement, count, caseLess, unGreedy), c.expected)
        << c.pattern << " / " << c.replacement;
    EXPECT_EQ(count, c.count) << c.pattern << " / " << c.replacement;
    RegExReplacer replacer(c.pattern, c.replacement, caseLess, unGreedy);
    count = -99;
    EXPECT_EQ(replacer.Replace(c.subject, count), c.expected) << "replacer: " << c.pattern << " / " << c.replacement;
    EXPECT_EQ(count, c.count) << "replacer: " << c.pattern << " / " << c.replacement;
}

TEST(RegExReplace, TemplateEscapes)
{
    const ReplaceCase cases[] = {
        {"b", "abc", "a\\tb", "aa\tbc", 1},
        {"b", "abc", "\\a\\b\\e\\f\\n\\r\\v", "a\x07\x08\x1b\x0c\n\r\x0b" "c", 1},
        {"b", "abc", "\\x41", "aAc", 1},
        {"b", "abc", "\\x4a\\x4A", "aJJc", 1},
        {"b", "abc", "\\x414", "aA4c", 1}, // two digits at most
        {"b", "abc", "\\x", std::string("a\0c", 3), 1},
        {"b", "abc", "\\xg", std::string("a\0gc", 4), 1},
        {"b", "abc", "\\q", "aqc", 1},
        {"b", "abc", "\\\\", "a\\c", 1},
        {"b", "abc", "\\$0", "a$0c", 1},
        {"b", "abc", "x\\", "ax\\c", 1}, // a final backslash stays
    };
    for (const ReplaceCase &c : cases)
        expectReplace(c);
}

TEST(RegExReplace, TemplateReferences)
{
    const ReplaceCase cases[] = {
        {"(\\w+)-(\\w+)", "left-right", "$2 $1", "right left", 1},
        {"(a)(b)", "xab", "$3", "x$3", 1},             // more than the pattern's groups
        {"(a)(b)", "ab", "$0|$00|$01", "ab|ab|a", 1},   // leading zeros
        {"(a)", "a", "$99999999999", "$99999999999", 1}, // overflow
        {"(a)", "a", "$$1", "$a", 1},
        {"(a)", "a", "$", "$", 1},
        {"(a)", "a", "$ 1", "$ 1", 1},
        {"(a)", "a", "${1}", "${1}", 1},
        {"(a)", "a", "$11", "$11", 1}, // one group: 11 is not one, and not 1 then "1"
        {"(a)|(b)", "b", "[$1]", "[]", 1}, // a group that took no part
        {"(?<word>\\w+)", "hi", "$<word>!", "hi!", 1},
        {"(?<word>\\w+)", "hi", "$<nope>", "$<nope>", 1},
        {"(?<word>\\w+)", "hi", "$<word", "$<word", 1},
        {"(?<word>\\w+)", "hi", "$<>", "$<>", 1},
        {"b", "abc", "[$name]", "a[$name]c", 1}, // nothing fills a variable: it stays as written
        {"b", "abc", "[$_x1.]", "a[$_x1.]c", 1},
        {"price", "price 5", "$USD", "$USD 5", 1},
        {"(a)", "a", "$1x$x1", "ax$x1", 1},
    };
    for (const ReplaceCase &c : cases)
        expectReplace(c);
}

TEST(RegExReplace, GlobalReplaceCounts)
{
    const ReplaceCase cases[] = {
        {"x*", "abc", "-", "-a-b-c-", 4},
        {"x*", "axb", "-", "-a-b-", 3},
        {"x*", "", "-", "-", 1},
        {"o", "foo boo", "0", "f00 b00", 4},
        {"z", "abc", "-", "", 0},  // no match: empty result
        {"(", "a(b", "-", "", 0},  // invalid pattern: the same, no exception
        {"", "ab", "-", "-a-b-", 3},
        {"a.b", "a\nb", "-", "-", 1}, // "." takes line breaks
        {"\\bcat\\b", "cat concat cat", "dog", "dog concat dog", 2},
        {"\xC3\xA9", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e", "cafe ete", 3},
        {"f(.)", "\xC3\xA9" "f\xC3\xA9", "<$1>", "\xC3\xA9<\xC3>\xA9", 1}, // bytes, not characters
    };
    for (const ReplaceCase &c : cases)
        expectReplace(c);
}

TEST(RegExReplace, CaseAndGreediness)
{
    expectReplace({"B", "abB", "-", "a--", 2}, true);
    expectReplace({"B", "abB", "-", "ab-", 1}, false);
    expectReplace({"<.*>", "<a><b>", "[$0]", "[<a><b>]", 1}, true, false);
    expectReplace({"<.*>", "<a><b>", "[$0]", "[<a>][<b>]", 2}, true, true);
}

TEST(RegExReplacer, CarriesNothingFromOneSubjectToTheNext)
{
    // Each subject after the first also shows what the one before might leave:
    // a match after none, none after one, a shorter subject after a longer one,
    // a group that took part before and not now.
    struct Step {
        std::string subject, expected;
        int count;
    } steps[] = {
        {"plain.txt", "", 0},
        {"a-b.txt", "[a|b].txt", 1},
        {"nothing here", "", 0},
        {"long-name-with-many-dashes", "[long|name]-[with|many]-dashes", 2},
        {"x-y", "[x|y]", 1},
        {"", "", 0},
        {"q-", "[q|]", 1},
        {"A-B", "[A|B]", 1},
    };
    RegExReplacer replacer("(\\w+)-(\\w*)", "[$1|$2]", true, false);
    for (const Step &step : steps) {
        int count = -99;
        EXPECT_EQ(replacer.Replace(step.subject, count), step.expected) << step.subject;
        EXPECT_EQ(count, step.count) << step.subject;
    }
}

// Text of a file: characters of valid UTF-8, bytes of anything else.
TEST(RegExReplacer, Utf8TextIsReplacedByCharacters)
{
    const ReplaceCase cases[] = {
        {"caf.", "caf\xC3\xA9!", "X", "X!", 1},
        {"[\xC3\xA9\xC5\x91]", "\xC3\xA9 \xC5\x91 \xC3\xBC", "e", "e e \xC3\xBC", 2},
        {"\xC3\xA9+", "\xC3\xA9\xC3\xA9\xC3\xA9 a", "E", "E a", 1},
        {"x*", "\xC3\xA9" "a", "-", "-\xC3\xA9-a-", 3},
        {"\\x{e9}", "caf\xC3\xA9", "e", "cafe", 1},
        {"\xC3\x89", "\xC3\xA9", "E", "E", 1},   // the engine folds the case of every letter in UTF mode
        {"caf.", "caf\xE9!", "X", "X!", 1},         // Latin-1: a byte is a character
        {"\xE9", "caf\xC3\xA9", "e", "", 0},      // a pattern that is no UTF-8 matches bytes
        {"a.", "ab", "X", "X", 1},                  // ASCII text
    };
    for (const ReplaceCase &c : cases) {
        RegExReplacer replacer(c.pattern, c.replacement, true, false, RegExUnits::Utf8Characters);
        int count = -99;
        EXPECT_EQ(replacer.Replace(c.subject, count), c.expected) << c.pattern << " on " << c.subject;
        EXPECT_EQ(count, c.count) << c.pattern << " on " << c.subject;
    }
    // One replacer takes each subject as what it is.
    RegExReplacer replacer("caf.", "X", true, false, RegExUnits::Utf8Characters);
    for (const std::string subject : {"caf\xC3\xA9!", "caf\xE9!", "caf\xC3\xA9!", "cafe!"}) {
        int count = -99;
        EXPECT_EQ(replacer.Replace(subject, count), "X!") << subject;
    }
}

// A search ends at the engine's limit as at no match, but a replace that ends
// there has not seen the rest of its subject: it says so, and which limit.
TEST(RegExReplacer, AReplaceEndedByALimitSaysWhich)
{
    const std::string as(40, 'a');
    struct Case {
        const char *pattern;
        std::string subject;
        int stoppedBy;
    } cases[] = {
        {"(a|a)*\\d|x", "x" + as + "x", regexresult::MatchLimit}, // after a replacement
        {"(a|a)*\\d|x", as + "x", regexresult::MatchLimit},       // before any
        {"(a|a)*\\d|x", "x", 0},
        {"y", "x", 0},
    };
    for (const Case &c : cases) {
        RegExReplacer replacer(c.pattern, "X", true, false);
        int count = -99;
        replacer.Replace(c.subject, count);
        EXPECT_EQ(replacer.StoppedBy(), c.stoppedBy) << c.pattern << " on " << c.subject;
    }
    EXPECT_EQ(RegExStopText(regexresult::MatchLimit), "the regular expression reached the match limit of 10000000 steps");
    EXPECT_EQ(RegExStopText(regexresult::NoMemory), "the regular expression reached the memory limit of 256 MiB");
}

TEST(RegExReplacer, InvalidPatternReplacesNothingForAnySubject)
{
    RegExReplacer replacer("(", "-", true, false);
    for (const char *subject : {"(", "a(b", ""}) {
        int count = -99;
        EXPECT_EQ(replacer.Replace(subject, count), "") << subject;
        EXPECT_EQ(count, 0) << subject;
    }
}

TEST(RegExReplace, VariableHandlerDecides)
{
    TQvRegExReplace regex;
    regex.SetMatchPattern("\\d+");
    regex.SetFormatPattern("$user:$keep");
    regex.SetSubject("id 42");
    regex.SetOnFormatVariable([](TQvRegEx &, const std::string &name, std::string &value, bool &replace) {
        if (name == "user")
            value = "joe";
        else
            replace = false;
    });
    std::string result;
    EXPECT_EQ(regex.Replace(result, 0, -1), 1);
    EXPECT_EQ(result, "id joe:$keep");
}

TEST(RegExReplace, CountAndStartOffsetLimitTheLoop)
{
    TQvRegExReplace regex;
    regex.SetMatchPattern("a");
    regex.SetFormatPattern("X");
    regex.SetSubject("a-a-a-a");
    std::string result;
    EXPECT_EQ(regex.Replace(result, 0, 2), 2);
    EXPECT_EQ(result, "X-X-a-a");
    EXPECT_EQ(regex.Replace(result, 3, -1), 2);
    EXPECT_EQ(result, "a-a-X-X");
    EXPECT_EQ(regex.Replace(result, 0, 0), 0);
    EXPECT_EQ(result, "");
    EXPECT_EQ(regex.Replace(result, 100, -1), 0); // beyond the subject
    EXPECT_EQ(result, "");
    regex.SetFormatPattern("<$0>"); // a new template is compiled on the next replace
    EXPECT_EQ(regex.Replace(result, 0, 1), 1);
    EXPECT_EQ(result, "<a>-a-a-a");
}

TEST(RegExReplace, EmptyMatchStepKeepsCrLfPairsAndUtf8SequencesWhole)
{
    struct Case {
        uint32_t bits;
        std::string subject, expected;
    } cases[] = {
        {0x2, "a\r\nb", "-a-\r\n-b-"},                  // lines end in CR LF (default)
        {0x2 | 0x300000, "a\r\nb", "-a-\r\n-b-"},
        {0x2 | 0x200000, "a\r\nb", "-a-\r-\n-b-"},      // LF lines: CR is an ordinary byte
        {0x2 | 0x4, "a\r\nb", "-a-\r-\n-b-"},           // dot-all: no line mode
        {0x800, "\xC3\xA9", "-\xC3\xA9-"},              // é stays whole in UTF mode
        {0x0, "\xC3\xA9", "-\xC3-\xA9-"},
    };
    for (const Case &c : cases) {
        TQvRegExReplace regex;
        regex.SetCompileOptionBits(c.bits);
        ASSERT_TRUE(regex.SetMatchPattern("x*"));
        regex.SetFormatPattern("-");
        regex.SetSubject(c.subject);
        std::string result;
        regex.Replace(result, 0, -1);
        EXPECT_EQ(result, c.expected) << std::hex << c.bits;
    }
}

// Lines end in CR LF in a subject that holds a CR LF pair, else in LF: "$"
// and "^" never fall between a CR and its LF, and a lone CR is no line end.
TEST(RegExReplace, LineEndsFollowTheSubject)
{
    const ReplaceCase cases[] = {
        {"$", "abc\r\n", "!", "abc!\r\n!", 2},
        {"(?m)$", "a\r\nb\r\n", ";", "a;\r\nb;\r\n;", 3},
        // "\s+" also takes the last line end, since "$" matches at the very end too.
        {"(?m)\\s+$", "a  \r\nb\t\r\nc\r\n", "", "a\r\nb\r\nc", 3},
        {"(?m)[ \t]+$", "a  \r\nb\t\r\nc\r\n", "", "a\r\nb\r\nc\r\n", 2},
        {"(?m)^$", "a\r\n\r\nb", "-", "a\r\n-\r\nb", 1},
        {"(?m)^", "a\r\nb", ">", ">a\r\n>b", 2},
        {"$", "abc\n", "!", "abc!\n!", 2},
        {"(?m)$", "a\nb\n", ";", "a;\nb;\n;", 3},
        {"(?m)\\s+$", "a  \nb\t\nc", "", "a\nb\nc", 2},
        {"(?m)^b", "a\rb", "-", "", 0}, // a lone CR ends no line
        {"(?m)^b", "a\rb\r\nb", "-", "a\rb\r\n-", 1},
    };
    for (const ReplaceCase &c : cases)
        expectReplace(c);
}

// Options set at the start of a pattern count as the pattern's own: with
// multi-line on and dot-all off there, an empty match never parts CR from LF.
TEST(RegExReplace, LeadingOptionGroupsSwitchTheCrLfStep)
{
    const ReplaceCase cases[] = {
        {"(?m-s)x*", "a\r\nb", "-", "-a-\r\n-b-", 4},
        {"(?m)(?-s)x*", "a\r\nb", "-", "-a-\r\n-b-", 4},
        {"(?m-s)x*", "a\nb", "-", "-a-\n-b-", 4},
        {"(?m)x*", "a\r\nb", "-", "-a-\r-\n-b-", 5}, // dot-all stays on
        {"x(?m-s)|x*", "a\r\nb", "-", "-a-\r-\n-b-", 5}, // not at the start
    };
    for (const ReplaceCase &c : cases)
        expectReplace(c);
}

// One replacer over subjects of both kinds picks the line ends of each.
TEST(RegExReplacer, LineEndsAreChosenPerSubject)
{
    RegExReplacer replacer("(?m)$", ";", true, false);
    for (int round = 0; round < 2; ++round)
        for (const auto &[subject, expected] : {std::pair<std::string, std::string>{"a\r\nb", "a;\r\nb;"},
                                                {"a\nb", "a;\nb;"}, {"a\rb", "a\rb;"}}) {
            int count = -99;
            EXPECT_EQ(replacer.Replace(subject, count), expected) << subject;
        }
}

TEST(RegExReplace, LimitHitKeepsWhatWasReplacedAndCopiesTheRest)
{
    TQvRegExReplace regex;
    regex.SetMatchPattern("(a|a)*\\d|x");
    regex.SetFormatPattern("X");
    regex.SetSubject("x" + std::string(40, 'a') + "x");
    regex.SetMatchLimit(100000);
    std::string result;
    EXPECT_EQ(regex.Replace(result, 0, -1), 1);
    EXPECT_EQ(result, "X" + std::string(40, 'a') + "x");
}

TEST(RegExMatch, UnanchoredWithCaseChoice)
{
    struct Case {
        const char *pattern, *subject;
        bool caseLess, expected;
    } cases[] = {
        {"B", "abc", false, false}, {"B", "abc", true, true}, {"B", "abc", false, false},
        {"b", "abc", false, true},  {"^b", "abc", true, false}, {"a.c", "a\nc", false, true},
        {"(", "(", true, false},    {"\xC3\x89", "\xC3\xA9", true, false},
        {"(a)(b)(c)", "abc", false, true}, // more groups than the match keeps
        {"\\.txt$", "/home/u/report.TXT", true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExMatch(c.pattern, c.subject, c.caseLess), c.expected)
            << c.pattern << " " << c.subject << " " << c.caseLess;
    EXPECT_TRUE(RegExMatchCaseLess("B", "abc"));
    EXPECT_FALSE(RegExMatch("(a|b)*c", std::string(10 * 1024 * 1024, 'a'), true));
}

TEST(RegExMatch, ConcurrentCallsAgree)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 3000; ++i) {
                // Fresh patterns every few calls, so the cache also fills and starts over.
                const std::string pattern = "^f" + std::to_string((i + t) % 1500) + "\\.txt$";
                const std::string hit = "F" + std::to_string((i + t) % 1500) + ".txt";
                if (!RegExMatch(pattern, hit, true) || RegExMatch(pattern, hit, false)
                    || RegExMatch(pattern, hit + "x", true))
                    ++failures[t];
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
