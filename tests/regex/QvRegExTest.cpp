/*
 * Pins down TQvPerlRegEx and TQvRegExReplace: their defaults, how option sets map to bit masks,
 * and how failed compiles and engine errors show as negative Match results. It also covers how
 * MatchNext resumes, when substring accessors throw, and how Clear and Assign handle settings.
 * Compiled sets compile bits before the pattern, since SetMatchPattern compiles at once and
 * reports success.
 */
#include "regex/QvRegEx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qv;

// A component compiled with the given options and subject.
struct Compiled {
    TQvPerlRegEx regex;
    // The default of 5 is the mask of coCaseLess and coDotAll, as the defaults test shows.
    Compiled(const std::string &pattern, const std::string &subject, uint32_t bits = 5)
    {
        regex.SetCompileOptionBits(bits);
        regex.SetMatchPattern(pattern);
        regex.SetSubject(subject);
    }
};

TEST(QvRegEx, NewComponentHasTheDocumentedDefaults)
{
    TQvPerlRegEx regex;
    EXPECT_EQ(regex.CompileOptions(), (TQvRegExCompileOptions{coCaseLess, coDotAll}));
    EXPECT_EQ(regex.CompileOptionBits(), 5u);
    EXPECT_EQ(regex.MatchOptions(), TQvRegExMatchOptions{});
    EXPECT_EQ(regex.Options(), (TQvRegExOptions{poAutoStudy, poCaptureSubstrings}));
    EXPECT_EQ(regex.MatchLimit(), 10000000);
    EXPECT_EQ(regex.MatchLimitRecursion(), 10000000);
    EXPECT_EQ(regex.LastResult(), -2);
    EXPECT_EQ(regex.Match(0), -2);
    EXPECT_FALSE(TQvRegEx::Version().empty());
}

TEST(QvRegEx, OptionSetsAreViewsOfTheBits)
{
    TQvPerlRegEx regex;
    regex.SetCompileOptions({coNewLineCr, coNewLineLf, coMultiline});
    // coNewLineCr, coNewLineLf and coMultiline together give 0x300002. Reading back goes the other
    // way, and bits with no element, such as 0x400, are dropped from the set.
    EXPECT_EQ(regex.CompileOptionBits(), 0x300002u);
    regex.SetCompileOptionBits(0x400 | 0x1); // 0x400 has no element
    EXPECT_EQ(regex.CompileOptions(), TQvRegExCompileOptions{coCaseLess});
    regex.SetMatchOptions({moNotBol, moPartial});
    EXPECT_EQ(regex.MatchOptionBits(), 0x8080u);
    regex.SetMatchOptionBits(0x300000);
    EXPECT_EQ(regex.MatchOptions(), (TQvRegExMatchOptions{moNewLineCr, moNewLineLf}));
}

TEST(QvRegEx, UncompilablePatternsFailSilentlyAndNeverMatch)
{
    struct Case {
        const char *pattern;
        uint32_t bits;
    } cases[] = {
        {"(", 5}, {"[a", 5}, {"a{2,1}", 5}, {"(?<n>a)(?<n>b)", 5},
        {"\\q", 5 | 0x40},  // unknown escapes are errors only with the extra option
        {"a", 5 | 0x400},   // an unknown option bit
        {"\xff", 5 | 0x800}, // not UTF-8 in UTF mode
    };
    // Each case gets a fresh component so no error state carries over; after a failed compile,
    // Match gives -2 and MatchNext gives -7, the code for having no previous match to resume from.
    for (const Case &c : cases) {
        TQvPerlRegEx regex;
        regex.SetCompileOptionBits(c.bits);
        EXPECT_FALSE(regex.SetMatchPattern(c.pattern)) << c.pattern;
        EXPECT_NE(regex.CompileErrorCode(), 0) << c.pattern;
        EXPECT_FALSE(regex.CompileErrorText().empty()) << c.pattern;
        regex.SetSubject("a(q");
        EXPECT_EQ(regex.Match(0), -2) << c.pattern;
        EXPECT_EQ(regex.MatchNext(), -7) << c.pattern;
    }
    TQvPerlRegEx regex;
    regex.SetMatchPattern("ab(");
    // The offset counts bytes into the pattern: for "ab(" it is 3, the end, where the missing
    // close is found.
    EXPECT_EQ(regex.CompileErrorOffset(), 3);
}

TEST(QvRegEx, UnknownEscapesAreLiteralWithoutTheExtraOption)
{
    // Without the extra 0x40 bit, "\q" and "\y" stand for q and y, so the pattern is "aqy", found
    // at 1 with length 3 in "xaqy".
    Compiled c("a\\q\\y", "xaqy");
    EXPECT_EQ(c.regex.Match(0), 1);
    EXPECT_EQ(c.regex.MatchedStrFirst(), 1);
    EXPECT_EQ(c.regex.MatchedStrLength(), 3);
}

TEST(QvRegEx, MatchNextStepsOverACrLfPairInMultilineMode)
{
    // 0x2 turns on multiline; with either newline choice, MatchNext must step over both CR and LF
    // after "ab", so the next match is "cd" at 4.
    for (uint32_t newline : {0u, 0x300000u}) { // build default and explicit CR LF
        Compiled c("^\\w+$", "ab\r\ncd", 0x2 | newline);
        ASSERT_EQ(c.regex.Match(0), 1);
        EXPECT_EQ(c.regex.MatchedStrFirst(), 0);
        EXPECT_EQ(c.regex.MatchedStrLength(), 2);
        ASSERT_EQ(c.regex.MatchNext(), 1);
        EXPECT_EQ(c.regex.MatchedStrFirst(), 4);
        EXPECT_EQ(c.regex.MatchedStrLength(), 2);
        EXPECT_EQ(c.regex.MatchNext(), -1);
    }
}

TEST(QvRegEx, MatchNextNeverYieldsAnEmptyMatch)
{
    // MatchNext accepts only non-empty matches, so after the empty match at 0 it finds "x" at 1
    // and then nothing; a failed MatchNext forgets the match, so the following call gives -7.
    Compiled c("x*", "axb");
    ASSERT_EQ(c.regex.Match(0), 1);
    EXPECT_EQ(c.regex.MatchedStrFirst(), 0);
    EXPECT_EQ(c.regex.MatchedStrLength(), 0);
    ASSERT_EQ(c.regex.MatchNext(), 1);
    EXPECT_EQ(c.regex.MatchedStrFirst(), 1);
    EXPECT_EQ(c.regex.MatchedStrLength(), 1);
    EXPECT_EQ(c.regex.MatchNext(), -1);
    EXPECT_EQ(c.regex.MatchNext(), -7); // no previous match any more
}

TEST(QvRegEx, SubstringAccessWithoutAMatchRaises)
{
    Compiled c("b", "abc");
    EXPECT_THROW(
        {
            try {
                c.regex.MatchedStrFirst();
            } catch (const std::exception &e) {
                EXPECT_STREQ(e.what(), "SubString index out of bounds (-1)");
                throw;
            }
        },
        std::exception);
    ASSERT_EQ(c.regex.Match(0), 1);
    EXPECT_EQ(c.regex.MatchedStrFirst(), 1);
    c.regex.SetSubject("xyz"); // a new subject forgets the match
    EXPECT_THROW(c.regex.MatchedStrLength(), std::exception);
    EXPECT_EQ(c.regex.Match(0), -1);
    EXPECT_THROW(c.regex.MatchedStrFirst(), std::exception);

    TQvPerlRegEx none;
    EXPECT_THROW(none.GetNamedGroupNumber("x"), std::exception);
    EXPECT_THROW(none.CompileFormatPattern(), std::exception);
}

TEST(QvRegEx, CaseFoldingIsAsciiOnly)
{
    struct Case {
        const char *pattern, *subject;
        int expected;
    } cases[] = {
        {"E", "e", 1},
        {"\xC3\x89", "\xC3\xA9", -1}, // É against é
        {"\\w", "\xC3\xA9", -1},
        {"[[:alpha:]]", "\xC3\xA9", -1},
        {"\\s", "\xC2\xA0", -1}, // no-break space
    };
    // Compiled defaults to bits 5, so every case is caseless; only the ASCII pair matches, while
    // the non-ASCII letter and the word, alpha and space classes all fail.
    for (const Case &c : cases)
        EXPECT_EQ(Compiled(c.pattern, c.subject).regex.Match(0), c.expected) << c.pattern;
}

TEST(QvRegEx, MatchOptionsReachTheEngine)
{
    struct Case {
        const char *pattern, *subject;
        uint32_t compileBits, matchBits;
        int expected;
    } cases[] = {
        {"^a", "a", 5, 0x80, -1},          // not BOL
        {"a$", "a", 5, 0x100, -1},         // not EOL
        {"a*", "b", 5, 0x400, -1},         // not empty
        {"b", "ab", 5, 0x10, -1},          // anchored at the start offset
        {"abc", "xab", 5, 0x8000, -12},    // partial
        {"a", "a", 5, 0x10000, -3},        // the DFA matcher is not offered
        {"a", "a", 5, 0x20000, -3},
        {"a", "a", 5, 0x40000000, -3},     // unknown bit
        {"^b", "a\rb", 0x2 | 0x200000, 0, -1}, // LF lines: a CR is no line break
        {"^b", "a\rb", 0x2 | 0x200000, 0x100000, 1}, // unless the match says CR
        // By default lines end in CR LF when the subject holds a CR LF pair, else in LF.
        {"^b", "a\rb", 0x2, 0, -1},
        {"^b", "a\nb", 0x2, 0, 1},
        {"^b", "a\r\nb", 0x2, 0, 1},
        {"\\r$", "a\r\n", 0x2, 0, -1},       // "$" never between CR and LF
        {"\\r$", "a\r\n", 0x2 | 0x200000, 0, 1},
    };
    // Negative results are engine codes passed through: -1 for no match, -12 for a partial match
    // and -3 for match bits the component does not accept.
    for (const Case &c : cases) {
        Compiled compiled(c.pattern, c.subject, c.compileBits);
        compiled.regex.SetMatchOptionBits(c.matchBits);
        EXPECT_EQ(compiled.regex.Match(0), c.expected) << c.pattern << " " << std::hex << c.matchBits;
    }
}

TEST(QvRegEx, MatchVectorTooSmallStillCountsAsMatch)
{
    Compiled c("(a)(b)", "ab");
    c.regex.SetOptions({poAutoStudy});
    // Without poCaptureSubstrings there is no room for captures, yet the match still reports 0
    // rather than a negative code; with captures on, 3 counts the whole match and the two groups.
    EXPECT_EQ(c.regex.Match(0), 0);
    c.regex.SetOptions({poAutoStudy, poCaptureSubstrings});
    EXPECT_EQ(c.regex.Match(0), 3);
    c.regex.SetOptions({poAutoStudy}); // drops the vector under the match
    EXPECT_THROW(c.regex.MatchedStrFirst(), std::exception);
    EXPECT_EQ(c.regex.MatchNext(), -7);
    EXPECT_EQ(c.regex.OvectorSize(), 18);
}

TEST(QvRegEx, NamedGroupsAndCompiledOptions)
{
    Compiled c("(?<year>\\d+)-(?<month>\\d+)", "");
    EXPECT_EQ(c.regex.GetNamedGroupNumber("year"), 1);
    EXPECT_EQ(c.regex.GetNamedGroupNumber("month"), 2);
    EXPECT_LT(c.regex.GetNamedGroupNumber("day"), 0);
    EXPECT_EQ(c.regex.GetCompiledOptionBits() & 0x7, 0x5u);

    // The extra 0x80000 bit lets the duplicate name compile, and the lookup returns group 1, the
    // first with that name.
    Compiled dup("(?<n>a)|(?<n>b)", "", 5 | 0x80000);
    EXPECT_EQ(dup.regex.GetNamedGroupNumber("n"), 1);
}

TEST(QvRegEx, CompiledOptionsIncludeLeadingOptionGroups)
{
    struct Case {
        const char *pattern;
        uint32_t bits, expected;
    } cases[] = {
        {"(?m-s)x", 5, 0x3},
        {"(?i)x", 0, 0x1},
        {"(?m)(?-s)x", 5, 0x3},       // every leading group counts...
        {"(?-i)(?i)x", 5, 0x5},       // ...in order
        {"(?xUJn)x", 0, 0x8 | 0x200 | 0x80000 | 0x1000},
        {"(?^m)x", 5, 0x2},           // "^" clears i, m, n, s and x first
        {"(?m)x", 5 | 0x300000, 0x300007},
        {"x(?m)", 5, 0x5},            // not at the start
        {"(?m:x)", 5, 0x5},           // a group of its own, not a setting
        {"(?=x)(?m)", 5, 0x5},
    };
    // Only option groups that open the pattern, one after another, fold into the bits: "(?m-s)" on
    // 5 adds multiline (0x2) and clears dotall (0x4), giving 0x3.
    for (const Case &c : cases) {
        Compiled compiled(c.pattern, "", c.bits);
        EXPECT_EQ(compiled.regex.GetCompiledOptionBits(), c.expected) << c.pattern;
    }
}

TEST(QvRegEx, ClearRestoresDefaultsAndKeepsTheSubject)
{
    Compiled c("b", "abc", 0x2);
    c.regex.SetMatchLimit(5);
    c.regex.SetFormatPattern("x");
    c.regex.SetOptions({poCaptureSubstrings, poUserLocale});
    // Clear resets options, limits and both patterns to their defaults but keeps the subject, so
    // Match(0) gives -2 as on a new component.
    c.regex.Clear();
    EXPECT_EQ(c.regex.CompileOptionBits(), 5u);
    EXPECT_EQ(c.regex.MatchLimit(), 10000000);
    EXPECT_EQ(c.regex.Options(), (TQvRegExOptions{poAutoStudy, poCaptureSubstrings}));
    EXPECT_EQ(c.regex.MatchPattern(), "");
    EXPECT_EQ(c.regex.FormatPattern(), "");
    EXPECT_EQ(c.regex.Subject(), "abc");
    EXPECT_EQ(c.regex.Match(0), -2);
}

TEST(QvRegEx, AssignCopiesSettingsAndCompiles)
{
    Compiled source("B", "", 0x0);
    source.regex.SetMatchLimit(1234);
    source.regex.SetFormatPattern("<$0>");
    TQvRegExReplace copy;
    // Assign takes compile bits, limits and the format pattern from the source and compiles its
    // pattern, so Replace works at once; bits 0 keep it case-sensitive, and "<$0>" wraps the
    // matched "B".
    copy.Assign(source.regex);
    EXPECT_EQ(copy.CompileOptionBits(), 0u);
    EXPECT_EQ(copy.MatchLimit(), 1234);
    copy.SetSubject("abB");
    std::string result;
    EXPECT_EQ(copy.Replace(result, 0, -1), 1); // case-sensitive like the source
    EXPECT_EQ(result, "ab<B>");
}

TEST(QvRegEx, LimitsEndAMatchWithoutCrashing)
{
    const std::string big(10 * 1024 * 1024, 'a');
    Compiled c("(a|b)*c", big);
    EXPECT_LT(c.regex.Match(0), 0);

    // Each "a" can take either branch, and the missing digit forces every way to be tried, so a
    // limit of 1000 stops the match with -8 while the default lets it finish as no match (-1).
    Compiled limited("(a|a)*\\d", std::string(12, 'a')); // backtracks 2^12 ways
    limited.regex.SetMatchLimit(1000);
    EXPECT_EQ(limited.regex.Match(0), -8);
    limited.regex.SetMatchLimit(10000000);
    EXPECT_EQ(limited.regex.Match(0), -1);
}

TEST(QvRegEx, CallOutResultSteersTheMatch)
{
    for (int answer : {0, 1}) {
        Compiled c("a(?C1)b", "ab");
        int calls = 0;
        // The callout sets result: 0 lets the match go on to "b" and succeed, and 1 fails at that
        // point, giving -1; either way the callout runs once.
        c.regex.SetOnCallOut([&](pcre2_callout_block *block, int &result) {
            ++calls;
            EXPECT_EQ(block->callout_number, 1u);
            result = answer;
        });
        EXPECT_EQ(c.regex.Match(0), answer == 0 ? 1 : -1);
        EXPECT_EQ(calls, 1);
    }
}

} // namespace
