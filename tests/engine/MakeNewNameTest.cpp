#include "engine/MakeNewName.h"
#include "regex/CompiledPattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qv;

struct NewNameCase {
    const char *sourceMask, *targetMask, *sourceName, *subfolder;
    bool caseSensitive, isRegex, folderTarget;
    std::optional<std::string> expected;
};

void PrintTo(const NewNameCase &c, std::ostream *os)
{
    *os << c.sourceMask << " -> " << c.targetMask << " on " << c.sourceName << " sub " << c.subfolder
        << (c.caseSensitive ? " case" : "") << (c.folderTarget ? " folder" : "");
}

class MakeNewNameTable : public testing::TestWithParam<NewNameCase> {};

TEST_P(MakeNewNameTable, GivesTheExpectedPath)
{
    const NewNameCase &c = GetParam();
    EXPECT_EQ(MakeNewName(c.sourceMask, c.targetMask, c.sourceName, c.subfolder, c.caseSensitive, c.isRegex,
                          c.folderTarget),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, MakeNewNameTable, testing::Values(
    // folder plus a new extension
    NewNameCase{"*.txt", "/out/*.bak", "/in/report.txt", "", false, false, true, "/out/report.bak"},
    // a destination without extension is a folder for copy and move
    NewNameCase{"*.txt", "/out", "/in/report.txt", "", false, false, true, "/out/report.txt"},
    NewNameCase{"*.txt", "/out/", "/in/report.txt", "", false, false, true, "/out/report.txt"},
    // rename: the folder stays, base and extension by the masks
    NewNameCase{"*.txt", "*_old.*", "/in/report.txt", "", false, false, false, "/in/report_old.txt"},
    NewNameCase{"", "*.*", "/in/README", "", false, false, false, "/in/README."},
    NewNameCase{"*.txt", "summary.log", "/in/report.txt", "", false, false, false, "/in/summary.log"},
    // several wildcards pair up with the source mask's
    NewNameCase{"r?port-*.txt", "*_?.txt", "/in/report-2024.txt", "", false, false, false,
                "/in/2024_e.txt"},
    NewNameCase{"R?PORT-*.txt", "*_?.txt", "/in/report-2024.txt", "", true, false, false, std::nullopt},
    // a name whose only dot starts it has no extension
    NewNameCase{"*", "*.bak", "/home/u/.profile", "", false, false, false, "/home/u/.profile.bak"},
    NewNameCase{"*", "/backup/*.*", "/in/archive.tar.gz", "", false, false, true, "/backup/archive.tar.gz"},
    // a file in the root folder
    NewNameCase{"*.txt", "*.bak", "/report.txt", "", false, false, false, "/report.bak"}));

INSTANTIATE_TEST_SUITE_P(Subfolders, MakeNewNameTable, testing::Values(
    NewNameCase{"*.txt", "/out/*.bak", "/in/report.txt", "sub/x", false, false, true, "/out/sub/x/report.bak"},
    NewNameCase{"*.txt", "/out/*.bak", "/in/report.txt", "sub/x/", false, false, true, "/out/sub/x/report.bak"},
    // a rename inside the source folder inserts nothing
    NewNameCase{"*.txt", "*.bak", "/in/report.txt", "sub/x", false, false, false, "/in/report.bak"},
    // the folders compare exactly
    NewNameCase{"*.txt", "/IN/*.txt", "/in/report.txt", "sub", false, false, true, "/IN/sub/report.txt"}));

INSTANTIATE_TEST_SUITE_P(RegularExpressions, MakeNewNameTable, testing::Values(
    NewNameCase{"^/in/(.*)\\.txt$", "/out/$1.bak", "/in/report.txt", "", false, true, true, "/out/report.bak"},
    NewNameCase{"REPORT", "summary", "/in/report.txt", "", false, true, false, "/in/summary.txt"},
    NewNameCase{"REPORT", "summary", "/in/report.txt", "", true, true, false, std::nullopt},
    // every match is replaced
    NewNameCase{"o", "0", "/in/foo.txt", "", false, true, false, "/in/f00.txt"},
    NewNameCase{"^/in/", "/out/", "/in/report.txt", "a", false, true, true, "/out/a/report.txt"},
    NewNameCase{"(", "x", "/in/report.txt", "", false, true, false, std::nullopt}));

// One maker for many files remembers the last folder: each file, in whatever
// folder order, gets what a maker of its own gives it.
TEST(NewNameMaker, ManyFilesGetWhatEachGetsAlone)
{
    struct Masks {
        const char *sourceMask, *targetMask;
        bool caseSensitive, isRegex, folderTarget;
    };
    const std::vector<Masks> masks{{"*.txt", "/out/*.bak", false, false, true},
                                   {"*.txt", "*_old.*", false, false, false},
                                   {"r?port-*.txt", "*_?.txt", false, false, false},
                                   {"/in/*/*.txt", "/out/*/x/*.txt", false, false, true},
                                   {"/IN/*.txt", "/out/*?/*.txt", true, false, true},
                                   {"^/in/(.*)\\.txt$", "/out/$1.bak", false, true, true},
                                   // groups that take part for one file and not the next
                                   {"^/in/(r\\w*)?(-\\d+)?\\.txt$", "/out/[$1][$2]", false, true, true}};
    const std::vector<std::pair<std::string, std::string>> files{
        {"/in/report.txt", ""},        {"/in/report-2024.txt", "sub"}, {"/in/a/report.txt", ""},
        {"/in/a/b.txt", "sub/x/"},     {"/in/report.txt", "s"},         {"/IN/report-1.txt", ""},
        {"/in/README", ""},            {"/report.txt", ""},            {"/in/a/report-2.txt", "t"}};
    for (const Masks &m : masks) {
        NewNameMaker maker(m.sourceMask, m.targetMask, m.caseSensitive, m.isRegex, m.folderTarget);
        for (const auto &[name, subfolder] : files)
            EXPECT_EQ(maker.Make(name, subfolder), MakeNewName(m.sourceMask, m.targetMask, name, subfolder,
                                                               m.caseSensitive, m.isRegex, m.folderTarget))
                << m.sourceMask << " -> " << m.targetMask << " on " << name;
    }
}

// A replace that the engine's match limit ends early gives no name, whether
// it replaced something before (a name cut short) or not, and says so; the
// next file gets its name again.
TEST(NewNameMaker, AReplaceEndedByTheEnginesLimitGivesNoName)
{
    const std::string as(40, 'a');
    struct Case {
        const char *what, *sourceMask, *targetMask;
        bool isRegex;
        std::string sourceName;
    };
    const Case cases[] = {
        {"after a replacement", "(a|a)*!|#", "_", true, "/in/#" + as + ".txt"},
        {"before any", "(a|a)*!|#", "_", true, "/in/" + as + "/#.txt"},
        {"a mask", "c*a*a*a*a*a*a*bc", "*_*", false, "/in/c" + std::string(300, 'a') + "b c"},
    };
    for (const Case &c : cases) {
        NewNameMaker maker(c.sourceMask, c.targetMask, false, c.isRegex, false);
        EXPECT_EQ(maker.Make(c.sourceName, ""), std::nullopt) << c.what;
        EXPECT_EQ(maker.StoppedBy(), regexresult::MatchLimit) << c.what;
        EXPECT_NE(maker.Make("/in/c#aaaaaabc", ""), std::nullopt) << c.what;
        EXPECT_EQ(maker.StoppedBy(), 0) << c.what;
    }
}

} // namespace
