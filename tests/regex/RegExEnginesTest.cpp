// The JIT and the interpreter must give the same answers. Besides the cases
// here, every other case of this suite runs once more on the interpreter alone
// (tests/CMakeLists.txt registers the suite a second time with
// QUORVIX_TEST_REGEX_INTERPRETER set).
#include "regex/CompiledPattern.h"
#include "regex/QvRegEx.h"
#include "regex/Regex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qv;

const bool interpreterOnly = [] {
    const bool set = std::getenv("QUORVIX_TEST_REGEX_INTERPRETER") != nullptr;
    if (set)
        SetRegExJitEnabled(false);
    return set;
}();

// Restores the process-wide engine choice of this run when a test leaves.
struct EngineChoice {
    ~EngineChoice() { SetRegExJitEnabled(!interpreterOnly); }
};

// Where the engine has a JIT, patterns are compiled with it; otherwise the
// cases of this suite would test the interpreter twice.
TEST(RegExEngines, PatternsAreCompiledForTheJit)
{
    uint32_t available = 0;
    pcre2_config(PCRE2_CONFIG_JIT, &available);
    if (!available)
        GTEST_SKIP() << "this PCRE2 has no JIT";
    const auto compiled = CachedPattern("/.*\\.txt$", regexbits::CaseLess | regexbits::DotAll);
    size_t jitSize = 0;
    pcre2_pattern_info(compiled->code, PCRE2_INFO_JITSIZE, &jitSize);
    EXPECT_GT(jitSize, 0u);
}

// Each match once with the JIT and once on the interpreter: whole-path masks,
// alternations, look-arounds, back references, UTF-8 and invalid bytes, CR LF.
TEST(RegExEngines, JitAndInterpreterAgree)
{
    EngineChoice restore;
    const char *patterns[] = {
        "/.*\\.txt$", "^(.*)\\.txt$", "^report\\-([^\\x80-\\xBF][\\x80-\\xBF]*)(.*)\\.txt$", "(a|ab)(c|bcd)(d*)",
        "(?<=\\.)TXT$", "(\\w+)\\s+\\1", "^$", "\\d{2,4}", "a.b", "(?m)^b$", "[[:alpha:]]+$", "x*",
        "(?i)ÄB", "\\x{e9}", "(a|b)*c",
        "(*UTF)t.t", // UTF mode set inside: a subject that is no UTF-8 must never reach the JIT unchecked
    };
    const std::vector<std::string> subjects = {
        "/home/ann/report-0042.txt", "/srv/in/Invoice 2024-03.PDF", "notes.TXT", "", "abcd",
        "hello hello world", "a\r\nb\r\n", "a\nb", "\xc3\xa9t\xc3\xa9.txt", "bad\xff\xfe.txt", "12345",
        std::string(3000, 'a') + "c", std::string("a\0b", 3),
    };
    for (const char *pattern : patterns)
        for (const std::string &subject : subjects)
            for (bool caseLess : {true, false}) {
                SetRegExJitEnabled(true);
                const bool jit = RegExMatch(pattern, subject, caseLess);
                TQvPerlRegEx jitRegex;
                jitRegex.SetCompileOptionBits(caseLess ? 5 : 4);
                jitRegex.SetMatchPattern(pattern);
                jitRegex.SetSubject(subject);
                const int jitResult = jitRegex.Match(0);
                const int jitStart = jitResult > 0 ? jitRegex.MatchedStrFirst() : -1;
                const int jitNext = jitResult > 0 ? jitRegex.MatchNext() : 0;

                SetRegExJitEnabled(false);
                TQvPerlRegEx regex;
                regex.SetCompileOptionBits(caseLess ? 5 : 4);
                regex.SetMatchPattern(pattern);
                regex.SetSubject(subject);
                const int result = regex.Match(0);
                EXPECT_EQ(jit, RegExMatch(pattern, subject, caseLess)) << pattern << " on " << subject;
                EXPECT_EQ(jitResult, result) << pattern << " on " << subject;
                if (result > 0) {
                    EXPECT_EQ(jitStart, regex.MatchedStrFirst()) << pattern << " on " << subject;
                    EXPECT_EQ(jitNext, regex.MatchNext()) << pattern << " on " << subject;
                }
            }
}

// The JIT's own stack is far smaller than the interpreter's heap limit: a deep
// match that overflows it is answered by the interpreter, not taken as no match.
TEST(RegExEngines, JitStackOverflowFallsBackToTheInterpreter)
{
    const std::string subject(200000, 'a');
    EXPECT_TRUE(RegExMatch("^(a|b)*$", subject, true));
    RegExMatcher matcher("^(a|b)*$", true);
    EXPECT_TRUE(matcher.Matches(subject));
    TQvPerlRegEx regex;
    regex.SetMatchPattern("^(a|b)*$");
    regex.SetSubject(subject);
    ASSERT_EQ(regex.Match(0), 2);
    EXPECT_EQ(regex.MatchedStrLength(), 200000);
}

// A subject holding CR LF is matched with CR LF line ends; patterns whose
// answers no convention changes (those of name masks) skip looking at the
// subject, and must still answer as the CR LF code does.
TEST(RegExEngines, SubjectsWithCrLfGetTheAnswersOfCrLfLines)
{
    const char *patterns[] = {
        "/.*\\.txt$", "/.*\\.txt\\z", "^a.*\\z", "^.*\\z", "\\.txt\\z", "x\\z", "b\\Z", "\\n", "^$",
        "[^\\x80-\\xBF][\\x80-\\xBF]*x\\z", // may start at the LF of the pair
        "(?<=\\s)\\v", "\\s\\v", "(?m)^x", "(?-s)a.", "a\\N", "(*LF)\\r$", "(*LF)[^\\x80-\\xBF]\\z",
    };
    const char *subjects[] = {"a\r\nx", "\r\nx", "/in/a.txt\r\n", "a\r\n", "\r\n", "x\r\nb", "a\r\n\r\n"};
    for (const char *pattern : patterns) {
        const RegExMatcher matcher(pattern, true);
        for (const char *subject : subjects) {
            TQvPerlRegEx crLf;
            crLf.SetCompileOptionBits(5 | regexbits::NewLineCrLf);
            crLf.SetMatchPattern(pattern);
            crLf.SetSubject(subject);
            const bool expected = crLf.Match(0) >= 0;
            EXPECT_EQ(RegExMatch(pattern, subject, true), expected) << pattern << " on " << subject;
            EXPECT_EQ(matcher.Matches(subject), expected) << pattern << " on " << subject;
        }
    }
}

TEST(RegExEngines, MatcherAnswersAsRegExMatch)
{
    struct Case {
        const char *pattern, *subject;
        bool caseLess, expected;
    } cases[] = {
        {"/[^/]*\\.txt$", "/in/A.TXT", true, true},
        {"/[^/]*\\.txt$", "/in/A.TXT", false, false},
        {"/[^/]*\\.txt$", "/in.txt/a", true, false},
        {"(", "(", true, false}, // does not compile: matches nothing
        {"c$", "abc\r\n", true, true}, // lines end in CR LF here...
        {"c\\r$", "abc\r\n", true, false},
        {"c$", "abc\r", true, false},  // ...and in LF, a lone CR being none, here
        {"c\\r$", "abc\r", true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RegExMatcher(c.pattern, c.caseLess).Matches(c.subject), c.expected) << c.pattern;
        EXPECT_EQ(RegExMatch(c.pattern, c.subject, c.caseLess), c.expected) << c.pattern;
    }
}

} // namespace
