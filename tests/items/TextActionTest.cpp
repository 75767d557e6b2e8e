/*
 * Exercises the text replace action (TTextActionThread), mostly through replaceIn. replaceIn
 * writes one file, runs the action over it and returns the logged lines and the resulting bytes.
 * Tables cover plain, wildcard and regex matching, case handling and encodings (UTF-8 with or
 * without a mark, UTF-16 in both byte orders, bytes that are not UTF-8). Further tests check that
 * a file is changed whole or not at all: no match, damaged text, failed writes or syncs,
 * concurrent changes and aborts each leave the old bytes. They also check that the outcome of each
 * file is logged. utf16 builds UTF-16 test bytes from code units, and rewriteBoth runs the same
 * replacement as a job or as a test run.
 */
#include "items/actions/TextAction.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using LevelLines = std::vector<std::pair<int, std::string>>;

using ActionRun = JobItemRun<TTextActionThread>;
using namespace std::literals;

// UTF-16 bytes of an ASCII or BMP text given as UTF-16 units.
std::string utf16(std::u16string_view units, bool bigEndian)
{
    // The byte order mark comes first: FE FF for big endian, FF FE for little endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Each unit becomes two bytes in the chosen order: u'é' (0x00E9) gives E9 00 in little endian.
    // Units are written as given, so a lone surrogate can be produced.
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

const std::string Bom = "\xEF\xBB\xBF";

// The logged lines with their levels, and the file's bytes after one run.
struct RunResult {
    LevelLines lines;
    std::string bytes;
};

// Runs the stored item as a text action over a fresh t.txt with the given constants.
RunResult replaceIn(const std::string &content, const TStringList &item, const TStringList &constants = {})
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "t.txt", content);
    TFileList list;
    list.Add(dir.path().string() + "/", "t.txt", "");
    TStringList values = item;
    // Type is set here, so the table rows carry only their text settings.
    values.SetValue("Type", "9");
    ActionRun run(list, values, constants);
    run.worker.Execute();
    RunResult result{run.view.lines, qvtest::readFile(dir / "t.txt")};
    // The path differs per run: the tables compare the rest.
    for (auto &line : result.lines)
        line.second.replace(line.second.find(dir.path().string()), dir.path().string().size(), "<dir>");
    return result;
}

TEST(TextAction, ModesCaseAndEncodings)
{
    struct Case {
        const char *what;
        std::string content;
        TStringList item;
        std::string expected;
        int count;
    };
    // MatchType 1 is plain text, 3 is a regular expression, and a row without it takes the default
    // 2, wildcards. Case is ignored unless PathCaseSensitive=1, and even then only ASCII letters
    // fold. In "éa", x* matches three empty places: before é, between, and after a. It steps over
    // é as one character, not as two bytes.
    const Case cases[] = {
        {"plain, case ignored", "AB ab aB", {"Path=ab", "PathReplace=x", "PathMatchType=1"}, "x x x", 3},
        {"plain, case counts", "AB ab aB", {"Path=ab", "PathReplace=x", "PathMatchType=1", "PathCaseSensitive=1"},
         "AB x aB", 1},
        {"plain, only ASCII letters fold", "Ä ä", {"Path=ä", "PathReplace=a", "PathMatchType=1"}, "Ä a", 1},
        {"plain, no overlap", "aaaa", {"Path=aa", "PathReplace=b", "PathMatchType=1"}, "bb", 2},
        {"wildcards, shortest match", "abcabc", {"Path=a*c", "PathReplace=x"}, "xx", 2},
        {"wildcards, case ignored", "xABCx", {"Path=a?c", "PathReplace=<?>", "PathMatchType=2"}, "x<B>x", 1},
        {"wildcards, case counts", "ABC abc", {"Path=a?c", "PathReplace=-", "PathCaseSensitive=1"}, "ABC -", 1},
        {"regex, greedy", "<a><b>", {"Path=<.*>", "PathReplace=x", "PathMatchType=3"}, "x", 1},
        {"regex, groups", "a1 b22", {"Path=([a-z])(\\d+)", "PathReplace=$2$1", "PathMatchType=3"}, "1a 22b", 2},
        {"regex, a name no variable fills", "price 5", {"Path=price", "PathReplace=$USD", "PathMatchType=3"},
         "$USD 5", 1},
        {"regex, case ignored", "Hello HELLO", {"Path=hello", "PathReplace=bye", "PathMatchType=3"}, "bye bye", 2},
        {"regex, case counts", "Hello hello",
         {"Path=hello", "PathReplace=bye", "PathMatchType=3", "PathCaseSensitive=1"}, "Hello bye", 1},
        {"UTF-8 with mark", Bom + "Grüße ü", {"Path=ü", "PathReplace=ue", "PathMatchType=1"}, Bom + "Grueße ue", 2},
        {"UTF-8 with mark, regex", Bom + "é1", {"Path=é\\d", "PathReplace=e", "PathMatchType=3"}, Bom + "e", 1},
        {"UTF-16 LE with a zero character", utf16(u"a\0b a"sv, false), {"Path=a", "PathReplace=xy", "PathMatchType=1"},
         utf16(u"xy\0b xy"sv, false), 2},
        {"UTF-16 BE", utf16(u"Straße", true), {"Path=ß", "PathReplace=ss", "PathMatchType=1"},
         utf16(u"Strasse", true), 1},
        {"UTF-16 BE, wildcards", utf16(u"Straße", true), {"Path=a?e", "PathReplace=[?]"}, utf16(u"Str[ß]", true), 1},
        {"UTF-16 LE, a wildcard takes a whole character", utf16(u"caf\u00E9!", false), {"Path=caf?", "PathReplace=X"},
         utf16(u"X!", false), 1},
        {"UTF-8 with mark, a wildcard takes a whole character", Bom + "café!", {"Path=caf?", "PathReplace=X"},
         Bom + "X!", 1},
        {"UTF-16 LE, a wildcard's character in the new text", utf16(u"x=\u00E9;", false),
         {"Path=x=?", "PathReplace=x=[?]"}, utf16(u"x=[\u00E9];", false), 1},
        {"UTF-16 LE, regex: a character", utf16(u"caf\u00E9!", false),
         {"Path=caf.", "PathReplace=X", "PathMatchType=3"}, utf16(u"X!", false), 1},
        {"UTF-8 with mark, regex: a character", Bom + "café!", {"Path=caf.", "PathReplace=X", "PathMatchType=3"},
         Bom + "X!", 1},
        {"UTF-16 LE, regex: a class of characters", utf16(u"\u00E9 \u0151 \u00FC", false),
         {"Path=[éő]", "PathReplace=e", "PathMatchType=3"}, utf16(u"e e \u00FC", false), 2},
        {"UTF-8, regex: a repeated character", "ééé a", {"Path=é+", "PathReplace=E", "PathMatchType=3"}, "E a", 1},
        {"UTF-8, regex: empty matches between characters", "éa", {"Path=x*", "PathReplace=-", "PathMatchType=3"},
         "-é-a-", 3},
        {"UTF-8 without a mark, a byte the template asks for", "é",
         {"Path=é", "PathReplace=\\xE9", "PathMatchType=3"}, "\xE9", 1},
        {"Latin-1, regex", "caf\xE9 caf\xE9", {"Path=c.f", "PathReplace=CAF", "PathMatchType=3"},
         "CAF\xE9 CAF\xE9", 2},
        {"Latin-1, plain", "caf\xE9", {"Path=caf\xE9", "PathReplace=tea", "PathMatchType=1"}, "tea", 1},
    };
    for (const Case &c : cases) {
        const RunResult result = replaceIn(c.content, c.item);
        EXPECT_EQ(result.bytes, c.expected) << c.what;
        // One level 1 line per file, giving the count and the file's path.
        EXPECT_EQ(result.lines,
                  (LevelLines{{1, "Done " + std::to_string(c.count) + " replacements in <dir>/t.txt"}}))
            << c.what;
    }
}

// One action's pattern serves every file, each file getting what it would get
// alone, and settings loaded again replace the pattern kept from the last ones.
TEST(TextAction, OnePatternServesEveryFileUntilTheSettingsChange)
{
    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const std::vector<std::pair<std::string, std::string>> files{{"a.txt", "id 1"}, {"b.txt", "none"},
                                                                 {"c.txt", "id 22 id 3"}};
    TFileList list;
    for (const auto &[name, content] : files) {
        qvtest::writeFile(dir / name, content);
        list.Add(folder, name, "");
    }
    // The one pattern serves all three files; b.txt has no match and stays as it was.
    ActionRun run(list, {"Type=9", "Path=id (\\d+)", "PathReplace=<$1>", "PathMatchType=3"});
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "<1>");
    EXPECT_EQ(qvtest::readFile(dir / "b.txt"), "none");
    EXPECT_EQ(qvtest::readFile(dir / "c.txt"), "<22> <3>");

    // The new pattern matches only what the first run produced, so these results prove the earlier
    // pattern was dropped. FileList is set after loading, in the same order the run's constructor
    // uses.
    run.worker.LoadFromValues({"Type=9", "Path=<(\\d+)>", "PathReplace=[$1]", "PathMatchType=3"}, {});
    run.worker.FileList = &list;
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "[1]");
    EXPECT_EQ(qvtest::readFile(dir / "b.txt"), "none");
    EXPECT_EQ(qvtest::readFile(dir / "c.txt"), "[22] [3]");
}

// Nothing to replace: the file is not written at all.
TEST(TextAction, AFileWithoutAMatchIsLeftAsItWas)
{
    const std::string lone = utf16(u"a\xD800" u"b", false);
    struct Case {
        const char *what;
        std::string content;
        TStringList item;
    };
    // An invalid regex, an unknown match type and a find text taken from a constant that was given
    // no value all end with 0 replacements, not with an error. Damaged UTF-16 is harmless while
    // nothing has to be written back.
    const Case cases[] = {
        {"plain", "abc", {"Path=x", "PathMatchType=1"}},
        {"wildcards", "abc", {"Path=x*y"}},
        {"regex", "abc", {"Path=\\d", "PathMatchType=3"}},
        {"invalid regex", "abc", {"Path=(", "PathMatchType=3"}},
        {"unknown match type", "abc", {"Path=a", "PathMatchType=4"}},
        {"empty find text", "abc", {"Path=%const_Empty%"}},
        {"lone surrogate", lone, {"Path=x", "PathMatchType=1"}},
    };
    for (const Case &c : cases) {
        qvtest::TempDir dir;
        const fs::path file = dir / "t.txt";
        qvtest::writeFile(file, c.content);
        // The time is set an hour back, so any write, even of the same bytes, would show in it.
        const auto past = fs::last_write_time(file) - std::chrono::hours(1);
        fs::last_write_time(file, past);
        TFileList list;
        list.Add(dir.path().string() + "/", "t.txt", "");
        TStringList values = c.item;
        values.SetValue("Type", "9");
        ActionRun run(list, values);
        run.worker.Execute();
        EXPECT_EQ(qvtest::readFile(file), c.content) << c.what;
        EXPECT_EQ(fs::last_write_time(file), past) << c.what;
        EXPECT_EQ(run.view.lines, (LevelLines{{1, "Done 0 replacements in " + file.string()}})) << c.what;
    }
}

// The text of such a file would not come back as it was: a replacement
// elsewhere must not damage the rest.
TEST(TextAction, AFileThatCannotBeWrittenBackUnchangedFails)
{
    // A lone high surrogate, and big-endian text with an odd trailing byte. Both hold an "a" to
    // replace, so the text would have to be written back.
    for (const std::string &content : {utf16(u"a\xD800" u"b", false), utf16(u"ab", true) + "c"}) {
        qvtest::TempDir dir;
        const fs::path file = dir / "t.txt";
        qvtest::writeFile(file, content);
        TFileList list;
        list.Add(dir.path().string() + "/", "t.txt", "");
        ActionRun run(list, {"Type=9", "Path=a", "PathReplace=x", "PathMatchType=1"});
        run.worker.Execute();
        EXPECT_EQ(qvtest::readFile(file), content);
        EXPECT_EQ(run.view.lines,
                  (LevelLines{{2, "Failed to do replacements in " + file.string() +
                                      " the file's UTF-16 text is damaged and cannot be written back unchanged"}}));
        // Such a file only marks a minor error on the job. Execute still returns normally.
        EXPECT_TRUE(run.job.minorError);
    }
}

// A replace that cannot give the whole file its right new text fails it, and
// the file stays as it was.
TEST(TextAction, AFileThatCannotTakeItsNewTextFailsAndStaysAsItWas)
{
    const std::string noUtf8 = "the new text is no valid UTF-8 and cannot be written in the file's encoding";
    struct Case {
        const char *what;
        std::string content;
        TStringList item;
        std::string error;
    };
    // A \xE9 escape in the template yields one raw byte, which cannot be written in a file with a
    // UTF-8 mark or in UTF-16. (a|a)* over 40 a's backtracks past the step limit. A wildcard mask
    // reaches the same limit. In the first limit row the leading x is matched before the limit is
    // hit, yet nothing is written.
    const Case cases[] = {
        {"UTF-16, a byte that is no character", utf16(u"\u00E9", false),
         {"Path=é", "PathReplace=\\xE9", "PathMatchType=3"}, noUtf8},
        {"UTF-8 with mark, the same", Bom + "é", {"Path=é", "PathReplace=\\xE9", "PathMatchType=3"}, noUtf8},
        {"the engine's limit after a replacement", "x" + std::string(40, 'a') + "x",
         {"Path=(a|a)*\\d|x", "PathReplace=X", "PathMatchType=3"},
         "the regular expression reached the match limit of 10000000 steps"},
        {"the limit before any", std::string(40, 'a') + "x",
         {"Path=(a|a)*\\d|x", "PathReplace=X", "PathMatchType=3"},
         "the regular expression reached the match limit of 10000000 steps"},
        {"a mask that reaches the limit", "c" + std::string(300, 'a') + "b c",
         {"Path=c*a*a*a*a*a*a*bc", "PathReplace=X"},
         "the regular expression reached the match limit of 10000000 steps"},
    };
    for (const Case &c : cases) {
        const RunResult result = replaceIn(c.content, c.item);
        // A file gets its whole new text or keeps its old bytes.
        EXPECT_EQ(result.bytes, c.content) << c.what;
        EXPECT_EQ(result.lines, (LevelLines{{2, "Failed to do replacements in <dir>/t.txt " + c.error}})) << c.what;
    }
}

TEST(TextAction, AReadOnlyFileIsRefusedAndKeptAsItWas)
{
    qvtest::TempDir dir;
    const fs::path file = dir / "t.txt";
    qvtest::writeFile(file, "abc");
    // The read-only file is refused with the system's own text.
    SetFileAttributes(file.string(), faReadOnly);
    TFileList list;
    list.Add(dir.path().string() + "/", "t.txt", "");
    ActionRun run(list, {"Type=9", "Path=b", "PathReplace=x", "PathMatchType=1"});
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(file), "abc");
    EXPECT_EQ(run.view.lines,
              (LevelLines{{2, "Failed to do replacements in " + file.string() + " Permission denied"}}));
}

TEST(TextAction, ARewriteKeepsThePermissionBits)
{
    qvtest::TempDir dir;
    const fs::path file = dir / "t.txt";
    qvtest::writeFile(file, "abc");
    // Mode 0640 must survive the rewrite. Masking with 07777 keeps the permission, setuid, setgid
    // and sticky bits and drops the file type.
    chmod(file.c_str(), 0640);
    TFileList list;
    list.Add(dir.path().string() + "/", "t.txt", "");
    // The temporary run lives until the end of this statement, which covers Execute.
    ActionRun(list, {"Type=9", "Path=b", "PathReplace=x", "PathMatchType=1"}).worker.Execute();
    EXPECT_EQ(qvtest::readFile(file), "axc");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(TextAction, ConstantsInTheReplacementAreInsertedLiterally)
{
    struct Case {
        std::string matchType, find, expected;
    };
    // R holds $1 and a backslash followed by n, all meant as literal text, and the find text also
    // comes from a constant. The lone % after the constant stays too, so replacing b in "abc"
    // gives a$1\n%c in every mode.
    const Case cases[] = {
        {"1", "b", "a$1\\n%c"},
        {"2", "b", "a$1\\n%c"},
        // A template's "$1" and "\n" of the constant stay as they are.
        {"3", "(b)", "a$1\\n%c"},
    };
    for (const Case &c : cases) {
        const RunResult result = replaceIn(
            "abc", {"Path=%const_Find%", "PathReplace=%const_R%%", "PathMatchType=" + c.matchType},
            {"Find=" + c.find, "R=$1\\n"});
        EXPECT_EQ(result.bytes, c.expected) << c.matchType;
    }
    // The template's own references still work beside a constant.
    EXPECT_EQ(replaceIn("abc", {"Path=(b)", "PathReplace=[$1%const_R%]", "PathMatchType=3"}, {"R=$"}).bytes,
              "a[b$]c");
}

TEST(TextAction, ATestRunCountsTheReplacementsOnEachRecord)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "x x x");
    qvtest::writeFile(dir / "b.txt", "y");
    TestItemRun<TTextActionThread> test;
    auto &[view, worker] = test;
    // A test run takes its settings directly and builds its own list by scanning the folder.
    worker.Setup(dir.path().string(), {}, {}, false, 9, false, false, false, {"x", "z", false, "1"});
    worker.Execute();
    ASSERT_NE(worker.FileList, nullptr);
    ASSERT_EQ(worker.FileList->Count(), 2);
    // Every scanned file gets a record with its count, including 0 for a file without a match.
    EXPECT_EQ(worker.FileList->Records(0)->Values("Replacements"), "3");
    EXPECT_EQ(worker.FileList->Records(1)->Values("Replacements"), "0");
    EXPECT_EQ(worker.FileList->Records(0)->Values("ExecutionResult"), "1");
    EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "z z z");
}

TEST(TextSettings, StoredValues)
{
    // With only Path given, the match type is "2" and case is ignored.
    const TTextSettings defaults = TTextSettings::FromValues({"Path=a"});
    EXPECT_EQ(defaults.MatchType, "2");
    EXPECT_FALSE(defaults.CaseSensitive);
    const TTextSettings set =
        TTextSettings::FromValues({"Path=a", "PathReplace=b", "PathMatchType=3", "PathCaseSensitive=1"});
    EXPECT_EQ(set.Replace, "b");
    EXPECT_EQ(set.MatchType, "3");
    EXPECT_TRUE(set.CaseSensitive);
}

} // namespace

namespace {

using Names = std::vector<std::string>;

// The lines of a job run over a.txt and b.txt, each holding "old", or of a
// test run over their folder.
LevelLines rewriteBoth(const fs::path &dir, bool testRun)
{
    const std::string folder = dir.string() + "/";
    for (const char *name : {"a.txt", "b.txt"})
        qvtest::writeFile(dir / name, "old");
    const TStringList item{"Type=9", "Path=old", "PathReplace=new", "PathMatchType=1"};
    // The test run finds both files by scanning; the job run gets them as an explicit list.
    if (testRun) {
        TestItemRun<TTextActionThread> test;
        test.worker.Setup(dir.string(), {}, {}, false, 9, false, false, false, TTextSettings::FromValues(item));
        test.worker.Execute();
        return test.view.lines;
    }
    TFileList list;
    for (const char *name : {"a.txt", "b.txt"})
        list.Add(folder, name, "");
    ActionRun run(list, item);
    run.worker.Execute();
    return run.view.lines;
}

} // namespace

// New content that cannot be written or flushed whole never takes the file's
// place, in a job's batch or in a test run, and each file logs its error.
TEST(TextAction, AFileWhoseNewContentCannotBeWrittenStaysAsItWas)
{
    for (const auto &f : ContentFaults)
        for (const bool testRun : {false, true}) {
            // The trace names the error and the kind of run for each of the four combinations.
            SCOPED_TRACE(SystemErrorText(f.error) + (testRun ? ", test run" : ", job"));
            qvtest::TempDir dir;
            const std::string folder = dir.path().string() + "/";
            LevelLines lines;
            {
                // The fault is active only inside this block, so the reads below see the disk
                // unfaulted.
                const ScopedFileFault fault(f.fault, f.error);
                lines = rewriteBoth(dir.path(), testRun);
            }
            // A test run logs other lines as well, so only its level 2 lines are compared.
            if (testRun)
                lines.erase(std::remove_if(lines.begin(), lines.end(), [](const auto &l) { return l.first != 2; }),
                            lines.end());
            const std::string failed = "Failed to do replacements in " + folder;
            // The first file's failure does not stop the second: each logs its own error.
            EXPECT_EQ(lines, (LevelLines{{2, failed + "a.txt " + SystemErrorText(f.error)},
                                         {2, failed + "b.txt " + SystemErrorText(f.error)}}));
            // No temporary file stays beside the two files.
            EXPECT_EQ(qvtest::namesIn(dir.path()), (Names{"a.txt", "b.txt"}));
            EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "old");
            EXPECT_EQ(qvtest::readFile(dir / "b.txt"), "old");
        }
}

// Lines another program appends between the read and the rename would be
// lost: the file fails and keeps them; the file before it is done.
TEST(TextAction, AFileThatChangesWhileItIsRewrittenKeepsTheChange)
{
    for (const bool testRun : {false, true}) {
        SCOPED_TRACE(testRun ? "test run" : "job");
        qvtest::TempDir dir;
        const std::string b = dir / "b.txt";
        LevelLines lines;
        {
            // Called during each file's rewrite. Only for b.txt does it append, after the read and
            // before the new content takes the file's place.
            const ScopedCopyInterruption append([&](const std::string &path) {
                if (path == b)
                    qvtest::writeFile(b, "old\nappended\n");
            });
            lines = rewriteBoth(dir.path(), testRun);
        }
        // Test runs also log Scanning lines. Dropping them lets both kinds of run be compared with
        // the same lines.
        std::erase_if(lines, [](const auto &l) { return l.second.starts_with("Scanning"); });
        EXPECT_EQ(lines, (LevelLines{{1, "Done 1 replacements in " + (dir / "a.txt").string()},
                                     {2, "Failed to do replacements in " + b +
                                             " The file changed while it was rewritten"}}));
        EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "new");
        EXPECT_EQ(qvtest::readFile(b), "old\nappended\n");
        EXPECT_EQ(qvtest::namesIn(dir.path()), (Names{"a.txt", "b.txt"}));
    }
}

// Aborts at several points of a job over more files than one batch holds:
// each file is new with its line or old without one.
TEST(TextAction, AnAbortLeavesEachFileNewAndToldOrOldAndUntold)
{
    constexpr int files = 300;
    // Abort points run from the first logged line to late in the run, three of them around the
    // 128th line.
    for (const int abortAt : {1, 127, 128, 129, 250}) {
        SCOPED_TRACE(abortAt);
        qvtest::TempDir dir;
        const std::string folder = dir.path().string() + "/";
        TFileList list;
        for (int i = 0; i < files; ++i) {
            qvtest::writeFile(dir / ("f" + std::to_string(i)), "old");
            list.Add(folder, "f" + std::to_string(i), "");
        }
        ActionRun run(list, {"Type=9", "Path=old", "PathReplace=new", "PathMatchType=1"});
        int lines = 0;
        // onLine runs inside the run as each line is logged, so Terminate is requested in the
        // middle of the run.
        run.view.onLine = [&](const std::string &) {
            if (++lines == abortAt)
                run.worker.Terminate();
        };
        const std::string error = executeError(run.worker);
        EXPECT_EQ(error, "Aborted");
        std::set<std::string> told;
        for (const std::string &line : run.view.lineTexts())
            told.insert(line.substr(line.rfind(' ') + 1));
        int done = 0;
        for (int i = 0; i < files; ++i) {
            const std::string path = folder + "f" + std::to_string(i);
            const std::string content = qvtest::readFile(path);
            done += content == "new";
            EXPECT_TRUE(content == "new" || content == "old") << path;
            // A file must be rewritten exactly when a line told of it: no silent change, and no
            // line for a file left untouched.
            EXPECT_EQ(told.contains(path), content == "new") << path;
        }
        // At least one file kept "old", so the abort really cut the run short.
        EXPECT_LT(done, files) << "the abort stopped the run";
    }
}
