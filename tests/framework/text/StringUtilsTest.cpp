/*
 * Exercises the text helpers in StringUtils with table-driven gtest cases: splitting at a
 * separator, joining, positions and counts, replacement, finding and copying letter case, prefix
 * comparison, and adding or removing affixes. Each test runs a table of inputs through one helper
 * or a pair of helpers and compares the outputs, naming the failing row through SCOPED_TRACE or a
 * streamed message. No state is shared between tests. Byte positions throughout are 1-based, with
 * 0 meaning "not found". Case rules are checked on UTF-8 text, on letters whose folding changes
 * their length, and on bytes that are not valid UTF-8.
 */
#include "framework/text/StringUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

// CutFirst returns the text before the first separator and leaves what follows in s. CutLast
// returns the text after the last separator and leaves what precedes it. When the separator is
// absent or empty, the whole string is returned and s is left empty.
TEST(StringUtils, CutFirstAndCutLastSplitAtTheSeparator)
{
    struct Case {
        std::string s, sep, firstHead, firstRest, lastTail, lastRest;
    } cases[] = {
        {"a=b=c", "=", "a", "b=c", "c", "a=b"},
        {"abc", "=", "abc", "", "abc", ""},
        {"=x=", "=", "", "x=", "", "=x"},
        {"a::b::c", "::", "a", "b::c", "c", "a::b"},
        {"abc", "", "abc", "", "abc", ""},
        {"", ";", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s + " at " + c.sep);
        // Both helpers rewrite their argument, so s is reloaded from the row before each call.
        std::string s = c.s;
        EXPECT_EQ(CutFirst(s, c.sep), c.firstHead);
        EXPECT_EQ(s, c.firstRest);
        s = c.s;
        EXPECT_EQ(CutLast(s, c.sep), c.lastTail);
        EXPECT_EQ(s, c.lastRest);
    }
}

// A separator goes in only between a non-empty s and a non-empty item. force adds it for an empty
// item, but never onto an empty s: "" + "" with force stays "".
TEST(StringUtils, AppendWithSeparatorSkipsEmptyItemsUnlessForced)
{
    struct Case {
        std::string s, item;
        bool force;
        std::string expected;
    } cases[] = {
        {"", "x", false, "x"},
        {"a", "x", false, "a;x"},
        {"a", "", false, "a"},
        {"a", "", true, "a;"},
        {"", "", true, ""},
    };
    for (const Case &c : cases) {
        std::string s = c.s;
        AppendWithSeparator(s, c.item, ";", c.force);
        EXPECT_EQ(s, c.expected) << c.s << " + " << c.item << " force " << c.force;
    }
    // The TString wrapper does the same join on its Value field, with the separator passed as the
    // second argument.
    TString boxed("a");
    boxed.Append("b", ", ");
    EXPECT_EQ(boxed.Value, "a, b");
}

// Each helper takes the needle first and the text second. LastPos gives the 1-based start of the
// last match: "ab" in "abcab" starts at byte 4. It gives 0 when there is no match, when the needle
// is longer than the text, or when the needle is empty.
TEST(StringUtils, PositionsAndCounts)
{
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("x", "abc"), 0);
    EXPECT_EQ(LastPos("abcd", "abc"), 0);
    EXPECT_EQ(LastPos("", "abc"), 0);
    EXPECT_EQ(LastPos("B", "abc"), 0); // case-sensitive

    // Matches are counted without overlap, so "aaaa" holds two "aa" and "aaa" only one.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("aaa", "aa"), 1);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
    EXPECT_EQ(CountOccurrences("a;b;c", ";"), 2);

    // CopyFrom takes a 1-based start: from 3, "abcdef" gives "cdef". A start of 0 gives the whole
    // text, and any start past the end gives "".
    EXPECT_EQ(CopyFrom("abcdef", 3), "cdef");
    EXPECT_EQ(CopyFrom("abc", 0), "abc");
    EXPECT_EQ(CopyFrom("abc", 4), "");
    EXPECT_EQ(CopyFrom("abc", 99), "");

    EXPECT_EQ(DefaultIfEmpty("", "x"), "x");
    EXPECT_EQ(DefaultIfEmpty("a", "x"), "a");
}

// ReplaceText moves on after each match, so "aaaa" with "aa" becomes "a" + "a" = "aa", counted 2.
// An empty search text replaces nothing and reports 0.
TEST(StringUtils, ReplaceTextLeftToRightWithoutOverlap)
{
    struct Case {
        std::string s, find, replacement;
        bool caseSensitive;
        std::string result;
        int count;
    } cases[] = {
        {"AB ab aB", "ab", "x", false, "x x x", 3},
        {"AB ab aB", "ab", "x", true, "AB x aB", 1},
        {"aaaa", "aa", "a", true, "aa", 2},
        {"aaa", "aa", "b", true, "ba", 1},
        // Replacements are not searched again.
        {"ab", "a", "aa", false, "aab", 1},
        {"abc", "", "x", false, "abc", 0},
        {"", "a", "x", false, "", 0},
        {std::string("a\0b\0", 4), std::string("\0", 1), "-", true, "a-b-", 2},
        // Only ASCII letters fold.
        {"Ä ä", "ä", "a", false, "Ä a", 1},
        {"%FileName% x", "%filename%", "f", false, "f x", 1},
    };
    for (const Case &c : cases) {
        // count starts at -1, so the check proves ReplaceText also writes 0 when nothing is
        // replaced.
        int count = -1;
        EXPECT_EQ(ReplaceText(c.s, c.find, c.replacement, c.caseSensitive, count), c.result) << c.s << "/" << c.find;
        EXPECT_EQ(count, c.count) << c.s << "/" << c.find;
    }
}

// FindCasedLetter searches forward for step 1 and backward from the end for step -1. It returns
// the 1-based byte position where the letter starts, or 0. CasedLetter returns that letter's
// bytes. In "bÉ1", searching backward, É spans bytes 2 to 3 and is reported at 2.
TEST(StringUtils, FindCasedLetterExaminesEveryCharacter)
{
    struct Case {
        std::string s;
        int step, pos;
        std::string letter;
    } cases[] = {
        {"1a", 1, 2, "a"},
        {"a", 1, 1, "a"},
        {"a", -1, 1, "a"},
        {"ab1", -1, 2, "b"},
        {"123 .", 1, 0, ""},
        {"", -1, 0, ""},
        {"1Éb", 1, 2, "É"},   // byte positions; a letter is all its bytes
        {"bÉ1", -1, 2, "É"},
        {"\xff" "a", 1, 2, "a"}, // a malformed byte is a character without case
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s + " step " + std::to_string(c.step));
        EXPECT_EQ(FindCasedLetter(c.s, c.step), c.pos);
        EXPECT_EQ(CasedLetter(c.s, c.step), c.letter);
    }
}

// The key's capitalisation pattern decides the result. An all-upper key, or one with no letters,
// uppercases everything, and "straße" becomes "STRASSE" by full Unicode mapping. A key starting
// upper then lower capitalises the first cased letter. A key starting lower lowers it.
TEST(StringUtils, MatchLetterCaseCopiesTheKeysCapitalisation)
{
    struct Case {
        std::string translation, key, expected;
    } cases[] = {
        {"mentés", "Save", "Mentés"},
        {"mentés", "SAVE", "MENTÉS"},
        {"Mentés", "save", "mentés"},
        {"OK", "Ok", "OK"},                 // first letter already upper
        {"mégse", "CANCEL", "MÉGSE"},
        {"éve", "Year", "Éve"},
        {"abC", "xyZ", "abC"},              // same pattern: untouched
        {"ABC", "xY", "aBC"},               // (lower, upper): first cased letter lowered
        {"the ", "Dm_", "The "},
        {"%d_field% kitöltése", "%Field% must", "%D_field% kitöltése"},
        {"12", "Abc", "12"},                // nothing to case
        {"", "Abc", ""},
        {"abc", "", "abc"},
        {"abc", "123", "ABC"},              // a key without letters counts as upper
        {"straße", "ABC", "STRASSE"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchLetterCase(c.translation, c.key), c.expected) << c.translation << " / " << c.key;
}

// The start of a is compared case-insensitively with all of b. A shorter than b compares less,
// even when it is a prefix of b. An empty b compares equal to anything.
TEST(StringUtils, CompareStartTextIgnoresCaseAndTreatsALongerBAsLess)
{
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"Report", "rep", 0},
        {"report", "REPORT", 0},
        {"rep", "report", -1},
        {"abc", "abd", -1},
        {"abd", "ABC", 1},
        {"Élet", "él", 0},
        {"", "", 0},
        {"x", "", 0},
        {"", "x", -1},
    };
    for (const Case &c : cases) {
        const int r = CompareStartText(c.a, c.b);
        // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

// Matching follows Unicode letter case, so "víz" removes the tail of "ÁRVÍZ". Ensure adds the
// affix only when it is missing under those rules.
TEST(StringUtils, AffixHelpersIgnoreLetterCase)
{
    EXPECT_EQ(EnsureSuffix("/tmp/", "/"), "/tmp/");
    EXPECT_EQ(EnsureSuffix("/tmp", "/"), "/tmp/");
    EXPECT_EQ(RemoveSuffix("/tmp/", "/"), "/tmp");
    EXPECT_EQ(RemoveSuffix("/tmp", "/"), "/tmp");
    EXPECT_EQ(EnsureSuffix("report.TXT", ".txt"), "report.TXT");
    EXPECT_EQ(RemoveSuffix("report.TXT", ".txt"), "report");
    EXPECT_EQ(RemoveSuffix("x", "long suffix"), "x");
    EXPECT_EQ(RemoveSuffix("ÁRVÍZ", "víz"), "ÁR");

    EXPECT_EQ(EnsurePrefix("HTTP://x", "http://"), "HTTP://x");
    EXPECT_EQ(EnsurePrefix("x", "http://"), "http://x");
    EXPECT_EQ(RemovePrefix("Élet", "é"), "let");
    EXPECT_EQ(RemovePrefix("abc", "x"), "abc");
    EXPECT_EQ(RemovePrefix("abc", ""), "abc");

    // Bytes that are not UTF-8 (a Linux file name may hold any) are kept as they are.
    const std::string raw = "/in/\xe9t\xe9/";
    EXPECT_EQ(RemoveSuffix(raw, "/"), "/in/\xe9t\xe9");
    EXPECT_EQ(RemovePrefix(raw, "/IN"), "/\xe9t\xe9/");
}

// Paths are made to end in "/" with these for every file a job handles, so
// ASCII tails take a shortcut: the results must stay those of the letter-case
// rules for any bytes, including names that are not UTF-8.
TEST(StringUtils, SuffixHelpersGiveTheSameAnswerForAnyBytes)
{
    const std::string kelvin = "\xe2\x84\xaa", longS = "\xc5\xbf"; // fold to "k" and "s"
    // ensured is s itself when s already ends in the suffix under the case rules, and s + suffix
    // otherwise. removed drops that matching tail, or returns s unchanged.
    struct Case {
        std::string s, suffix, ensured, removed;
    } cases[] = {
        {"/tmp", "/", "/tmp/", "/tmp"},
        {"/tmp/", "/", "/tmp/", "/tmp"},
        {"", "/", "/", ""},
        {"abc", "", "abc", "abc"},
        {"", "", "", ""},
        {"x", "long suffix", "xlong suffix", "x"},
        {"abc", "ABC", "abc", ""},
        {"report.TXT", ".txt", "report.TXT", "report"},
        {"report.txt", ".TXT", "report.txt", "report"},
        {"report.txt", ".tx", "report.txt.tx", "report.txt"},
        {"a[b]", "[B]", "a[b]", "a"},
        {"a@", "`", "a@`", "a@"}, // "@" and "`" sit next to the letters but have no case
        {"\xe9t\xe9.TXT", ".txt", "\xe9t\xe9.TXT", "\xe9t\xe9"},
        {"/in/\xe9t\xe9/", "/", "/in/\xe9t\xe9/", "/in/\xe9t\xe9"},
        {"\xc3/", "/", "\xc3/", "\xc3"},       // a lead byte without its follower
        {"/in/\xc3", "/", "/in/\xc3/", "/in/\xc3"}, // a name cut inside a character
        {"/in/\xe9", "\xe9", "/in/\xe9", "/in/"},
        {"pac" + kelvin, "k", "pac" + kelvin, "pac"},
        {"pac" + kelvin, "AC" + kelvin.substr(0, 1), "pac" + kelvin + "AC\xe2", "pac" + kelvin},
        {"clas" + longS, "S", "clas" + longS, "clas"},
        {"clas" + longS, "as", "clas" + longS + "as", "clas" + longS},
        {"ÁRVÍZ", "víz", "ÁRVÍZ", "ÁR"},
        {"árvíz", "VÍZ", "árvíz", "ár"},
        {"árvíz", "z", "árvíz", "árví"},
        {"ab", "é", "abé", "ab"},
        {"é", "aé", "éaé", "é"},
    };
    // Each row is run through both helpers, so they must agree on what counts as a match.
    for (const Case &c : cases) {
        SCOPED_TRACE("\"" + c.s + "\" with \"" + c.suffix + "\"");
        EXPECT_EQ(EnsureSuffix(c.s, c.suffix), c.ensured);
        EXPECT_EQ(RemoveSuffix(c.s, c.suffix), c.removed);
    }
}

// Only the very first character is examined: a leading digit leaves "1abc" unchanged rather than
// moving on to the first letter.
TEST(StringUtils, SetFirstLetterCaseChangesOnlyTheFirstCharacter)
{
    EXPECT_EQ(SetFirstLetterCase("élet ÉS", true), "Élet ÉS");
    EXPECT_EQ(SetFirstLetterCase("ABC", false), "aBC");
    EXPECT_EQ(SetFirstLetterCase("1abc", true), "1abc");
    EXPECT_EQ(SetFirstLetterCase("", true), "");
}

} // namespace
