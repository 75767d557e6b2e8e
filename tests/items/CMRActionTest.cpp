/*
 * Tests the copy, move and rename action (Type 0, 1 and 2) by running it over file lists in a
 * temporary folder and comparing three results: the files on disk, the lines the view logged and
 * the records left in the list. A JobItemRun pairs a worker with a recording view and a job.
 * Execute handles every record: a success logs a level-1 line, a failure logs a level-2 line and
 * sets the job's minorError. A copy appends a record for its target, while a move or rename
 * rewrites the file's own record. ScopedFileFault and ScopedCopyInterruption make chosen file
 * operations fail or change files within their scope, so error paths run on a healthy disk.
 */
#include "items/actions/CMRAction.h"

#include "ItemTestSupport.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using ActionRun = JobItemRun<TCMRActionThread>;

class CMRActionTest : public ::testing::Test {
protected:
    // Every test starts from In/a.txt and In/sub/b.txt. Their records carry "In" and "In/sub" as a
    // relative folder, which a copy or move recreates under the destination, so a copy to Out/
    // lands at Out/In/a.txt.
    CMRActionTest()
    {
        qvtest::writeFile(in / "a.txt", "new a");
        qvtest::writeFile(in / "sub/b.txt", "new b");
        list.Add(inPath, "a.txt", "In");
        list.Add(inPath + "sub/", "b.txt", "In/sub");
    }

    qvtest::TempDir dir;
    // in and out are declared after dir because members are initialized in declaration order;
    // above it they would read a TempDir not yet built.
    const fs::path in = dir / "In";
    const fs::path out = dir / "Out";
    // Both paths end in "/" because folders and names are joined by plain concatenation, both in
    // the records and in the expected lines below.
    const std::string inPath = in.string() + "/";
    const std::string outPath = out.string() + "/";
    TFileList list;
};

// The sources stay, and the two copies are appended after the originals, keeping each original's
// relative folder tag.
TEST_F(CMRActionTest, CopyKeepsTheSubfoldersAndListsTheCopies)
{
    ActionRun run(list, {"Type=0", "Path=" + outPath});
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(out / "In/a.txt"), "new a");
    EXPECT_EQ(qvtest::readFile(out / "In/sub/b.txt"), "new b");
    EXPECT_TRUE(fs::exists(in / "a.txt"));
    EXPECT_EQ(run.view.lineTexts(), (Lines{"Copied " + inPath + "a.txt to " + outPath + "In/a.txt",
                                           "Copied " + inPath + "sub/b.txt to " + outPath + "In/sub/b.txt"}));
    EXPECT_EQ(listed(list), (Lines{inPath + "a.txt [In]", inPath + "sub/b.txt [In/sub]",
                                   outPath + "In/a.txt [In]", outPath + "In/sub/b.txt [In/sub]"}));
    EXPECT_FALSE(run.job.minorError);
}

// The rename runs on the same list after the move. It therefore renames the paths the move wrote
// into the records, under Out/In, not the old paths under In.
TEST_F(CMRActionTest, MoveThenRenameSeesTheMovedFiles)
{
    // "%const_Target%" is replaced by the constant Target from the third argument, so this move
    // goes to outPath. A move logs only the destination folder, not the full new name.
    ActionRun move(list, {"Type=1", "Path=%const_Target%"}, {"Target=" + outPath});
    move.worker.Execute();
    // "*.bak" keeps each name's stem and swaps its extension: a.txt becomes a.bak and b.txt
    // becomes b.bak.
    ActionRun rename(list, {"Type=2", "Path=*.bak"});
    rename.worker.Execute();

    EXPECT_EQ(move.view.lineTexts(), (Lines{"Moved " + inPath + "a.txt to " + outPath + "In/",
                                            "Moved " + inPath + "sub/b.txt to " + outPath + "In/sub/"}));
    EXPECT_EQ(rename.view.lineTexts(), (Lines{"Renamed " + outPath + "In/a.txt to a.bak",
                                              "Renamed " + outPath + "In/sub/b.txt to b.bak"}));
    EXPECT_EQ(listed(list), (Lines{outPath + "In/a.bak [In]", outPath + "In/sub/b.bak [In/sub]"}));
    EXPECT_EQ(qvtest::readFile(out / "In/sub/b.bak"), "new b");
    EXPECT_FALSE(fs::exists(in / "a.txt"));
    EXPECT_FALSE(fs::exists(out / "In/a.txt"));
}

// Overwrite "1" replaces even a read-only target. "2" replaces only a writable one and fails a
// read-only one with Permission denied. "0" never replaces and fails with File exists. A value
// that is not a number behaves like "1", the default that StoredValues shows.
TEST_F(CMRActionTest, OverwriteRules)
{
    struct Case {
        int type;
        std::string overwrite;
        bool readOnlyTarget;
        std::string error; // empty: the target is replaced
    };
    const Case cases[] = {
        {0, "1", false, ""},
        {0, "1", true, ""},
        {0, "2", false, ""},
        {0, "2", true, "Permission denied"},
        {0, "0", false, "File exists"},
        {1, "1", true, ""},
        {1, "2", true, "Permission denied"},
        {1, "0", false, "File exists"},
        // Not a number: always.
        {0, "x", true, ""},
    };
    for (const Case &c : cases) {
        // Each case gets its own file, named by its index in the array (case0.txt to case8.txt),
        // so a target left by one case never meets the next.
        const std::string name = "case" + std::to_string(&c - cases) + ".txt";
        qvtest::writeFile(in / name, "new");
        qvtest::writeFile(out / name, "old");
        // Only the read-only attribute separates the "1" and "2" outcomes for a target that
        // already exists.
        if (c.readOnlyTarget)
            SetFileAttributes((out / name).string(), faReadOnly);
        TFileList files;
        files.Add(inPath, name, "");
        ActionRun run(files, {"Type=" + std::to_string(c.type), "Path=" + outPath, "Overwrite=" + c.overwrite});
        run.worker.Execute();

        const std::string verb = c.type == 0 ? "copy" : "move";
        // A copy logs the full target name and a move logs only the folder, so the expected text
        // differs by type.
        const std::string target = c.type == 0 ? outPath + name : outPath;
        const std::string what = inPath + name + " to " + target;
        SCOPED_TRACE(what + " overwrite " + c.overwrite);
        if (c.error.empty()) {
            EXPECT_EQ(qvtest::readFile(out / name), "new");
            EXPECT_EQ(run.view.lineTexts(), Lines{(c.type == 0 ? "Copied " : "Moved ") + what});
            // A copy adds a record for its target after the source's. A move rewrites the one
            // record to the new folder.
            const Lines copied = {inPath + name + " []", outPath + name + " []"};
            EXPECT_EQ(listed(files), c.type == 0 ? copied : Lines{outPath + name + " []"});
        } else {
            // Nothing lost: the old target and the source are both still there.
            EXPECT_EQ(qvtest::readFile(out / name), "old");
            EXPECT_EQ(qvtest::readFile(in / name), "new");
            const std::string failure = "Failed to " + verb + " " + what + " " + c.error;
            // The comparison includes the level, so the failure must be exactly one line at level
            // 2 with nothing logged besides.
            EXPECT_EQ(run.view.lines, (std::vector<std::pair<int, std::string>>{{2, failure}}));
            // A failed file keeps only its original record; no record names a target that was
            // never written.
            EXPECT_EQ(listed(files), Lines{inPath + name + " []"});
            EXPECT_TRUE(run.job.minorError);
        }
    }
}

// Source and destination are the same file in each case. The success line, together with the
// single unchanged record and unchanged content, shows that the action counts the file as done
// without adding a record or touching the data.
TEST_F(CMRActionTest, AFileAlreadyWhereItShouldGoCountsAsDone)
{
    struct Case {
        std::string type, destination, line;
    };
    // Copy and move are given the source's own folder, and rename is given the file's current
    // name.
    const Case cases[] = {
        {"0", inPath, "Copied " + inPath + "a.txt to " + inPath + "a.txt"},
        {"1", inPath, "Moved " + inPath + "a.txt to " + inPath},
        {"2", "a.txt", "Renamed " + inPath + "a.txt to a.txt"},
    };
    for (const Case &c : cases) {
        TFileList files;
        files.Add(inPath, "a.txt", "");
        // Never overwrite: any attempt on the file itself would fail.
        ActionRun run(files, {"Type=" + c.type, "Path=" + c.destination, "Overwrite=0"});
        run.worker.Execute();
        EXPECT_EQ(run.view.lineTexts(), Lines{c.line});
        EXPECT_EQ(listed(files), Lines{inPath + "a.txt []"}) << "no new record";
        EXPECT_EQ(qvtest::readFile(in / "a.txt"), "new a");
    }
}

// An empty destination (here from an empty constant) would name the root
// folder, or for a rename no name at all.
TEST_F(CMRActionTest, AnEmptyDestinationIsRefused)
{
    // Rename is tried with both a wildcard and a regular-expression destination, since the two are
    // expanded differently.
    const struct {
        const char *type, *regex, *verb;
    } cases[] = {
        {"0", "0", "copy"}, {"1", "0", "move"}, {"2", "0", "rename"}, {"2", "1", "rename"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " regex " + c.regex);
        TFileList files;
        files.Add(inPath, "a.txt", "");
        // "Target=" defines the constant as empty, so the whole destination expands to nothing.
        ActionRun run(files, {std::string("Type=") + c.type, "Path=%const_Target%", std::string("PathRegex=") + c.regex},
                      {"Target="});
        run.worker.Execute();
        // The two spaces after "to" come from the empty destination standing between "to " and the
        // message.
        EXPECT_EQ(run.view.lineTexts(),
                  Lines{"Failed to " + std::string(c.verb) + " " + inPath + "a.txt to  the destination is empty"});
        // This checks that nothing was written at the root under the source's name.
        EXPECT_FALSE(fs::exists("/a.txt"));
        EXPECT_TRUE(fs::exists(in / "a.txt"));
    }
}

// A new name that the engine's limit cut short is no name: the file fails
// with a line naming the limit and stays where it was. Here "#" is replaced
// before the run of "a" that takes the pattern past the match limit.
TEST_F(CMRActionTest, ADestinationCutShortByTheEnginesLimitFailsTheFile)
{
    // Each "a" can match either branch of (a|a), so a failing attempt on "!" is retried along many
    // paths that multiply with the run's length. At 40 letters the count passes the 10000000-step
    // limit named in the message.
    const std::string name = "#" + std::string(40, 'a') + ".txt";
    const struct {
        const char *type, *verb;
    } cases[] = {{"0", "copy"}, {"1", "move"}, {"2", "rename"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.verb);
        qvtest::writeFile(in / name, "x");
        TFileList files;
        files.Add(inPath, name, "");
        // With PathRegex=1, "_" replaces each match. FilterFilenameRegex=1 makes the filter serve
        // as the pattern as written, so a run that finished would name the file _ followed by the
        // a's.
        ActionRun run(files, {std::string("Type=") + c.type, "Path=_", "PathRegex=1", "FilterFilenameEnabled=1",
                              "FilterFilenameRegex=1", "FilterFilename=(a|a)*!|#"});
        run.worker.Execute();
        EXPECT_EQ(run.view.lines, (std::vector<std::pair<int, std::string>>{
                                      {2, "Failed to " + std::string(c.verb) + " " + inPath + name +
                                              " to _ the regular expression reached the match limit of 10000000 steps"}}));
        EXPECT_EQ(listed(files), Lines{inPath + name + " []"});
        EXPECT_EQ(qvtest::readFile(in / name), "x");
        // Neither a partly nor a fully rewritten name may appear beside the source.
        EXPECT_FALSE(fs::exists(in / ("_" + std::string(40, 'a') + ".txt")));
    }
}

// Names differing in letter case are two files here, so such a rename is done.
TEST_F(CMRActionTest, RenameToAnotherLetterCaseRenames)
{
    TFileList files;
    files.Add(inPath, "a.txt", "");
    ActionRun run(files, {"Type=2", "Path=A.txt"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), Lines{"Renamed " + inPath + "a.txt to A.txt"});
    // Both checks pass together only if the file was renamed, not copied, since the names count as
    // two files here.
    EXPECT_TRUE(fs::exists(in / "A.txt"));
    EXPECT_FALSE(fs::exists(in / "a.txt"));
    EXPECT_EQ(listed(files), Lines{inPath + "A.txt []"});
}

// The filter "*.txt" becomes the pattern ^(.*)\.txt$, matched against the full path. $1 therefore
// captures inPath + "a", and $1.bak puts the copy beside its source as a.bak.
TEST_F(CMRActionTest, ARegularExpressionDestinationRewritesTheFullPath)
{
    TFileList files;
    files.Add(inPath, "a.txt", "");
    ActionRun run(files, {"Type=0", "Path=$1.bak", "PathRegex=1", "FilterFilenameEnabled=1", "FilterFilename=*.txt"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), Lines{"Copied " + inPath + "a.txt to " + inPath + "a.bak"});
    EXPECT_EQ(qvtest::readFile(in / "a.bak"), "new a");
}

// A "$" or "\" in a constant's value is part of the name, never a group
// reference or an escape of the destination's template.
TEST_F(CMRActionTest, ConstantsInTheDestinationAreInsertedLiterally)
{
    struct Case {
        const char *regex;
        std::string destination;
    };
    // The same constant is tried in a regular-expression template and in a wildcard template.
    const Case cases[] = {
        {"1", "$1%const_Tag%.bak"},
        {"0", inPath + "*%const_Tag%.bak"},
    };
    for (const Case &c : cases) {
        TFileList files;
        files.Add(inPath, "a.txt", "");
        ActionRun run(files, {"Type=0", "Path=" + c.destination, std::string("PathRegex=") + c.regex,
                              "FilterFilenameEnabled=1", "FilterFilename=*.txt"},
                      {"Tag=$1\\"});
        run.worker.Execute();
        EXPECT_EQ(run.view.lineTexts(), Lines{"Copied " + inPath + "a.txt to " + inPath + "a$1\\.bak"})
            << c.destination;
        EXPECT_EQ(qvtest::readFile(in / "a$1\\.bak"), "new a") << c.destination;
        // Removing the copy lets the next case write the same target without meeting an existing
        // file.
        fs::remove(in / "a$1\\.bak");
    }
}

// Each "*" in the destination takes the text matched by the "*" at the same position in the
// filter. Against *-*.txt, report-2024.txt gives "report" and "2024", so *_*.old becomes
// report_2024.old.
TEST_F(CMRActionTest, ANameMaskFromTheFilterMapsWildcards)
{
    TFileList files;
    qvtest::writeFile(in / "report-2024.txt", "r");
    files.Add(inPath, "report-2024.txt", "");
    ActionRun run(files, {"Type=0", "Path=" + outPath + "*_*.old", "FilterFilenameEnabled=1",
                          "FilterFilename=*-*.txt"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), Lines{"Copied " + inPath + "report-2024.txt to " + outPath + "report_2024.old"});
}

TEST_F(CMRActionTest, FilesThatFailGetNoNewRecordAndTheOthersGoOn)
{
    qvtest::writeFile(out / "In/a.txt", "old");
    ActionRun run(list, {"Type=0", "Path=" + outPath, "Overwrite=0"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lines.size(), 2u);
    // Only the level of a.txt's failure line is checked here; OverwriteRules covers its text.
    EXPECT_EQ(run.view.lines[0].first, 2);
    EXPECT_EQ(run.view.lines[1], (std::pair<int, std::string>{1, "Copied " + inPath + "sub/b.txt to " + outPath +
                                                                       "In/sub/b.txt"}));
    // Only b.txt gains a record for its copy.
    EXPECT_EQ(listed(list), (Lines{inPath + "a.txt [In]", inPath + "sub/b.txt [In/sub]",
                                   outPath + "In/sub/b.txt [In/sub]"}));
}

// A source truncated while it is copied (here between its data and the check)
// fails for itself alone: the old target stays, no temporary file is left,
// and a move across file systems keeps its source.
TEST_F(CMRActionTest, ASourceChangedWhileItIsCopiedFailsForItselfAlone)
{
    const struct {
        const char *type, *done, *verb, *target;
    } cases[] = {
        {"0", "Copied", "copy", "In/a.txt"},
        {"1", "Moved", "move", "In/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.verb);
        qvtest::writeFile(in / "a.txt", "new a");
        qvtest::writeFile(in / "sub/b.txt", "new b");
        // The target tree is rebuilt for each case, so each case starts with only the old
        // Out/In/a.txt.
        fs::remove_all(out);
        qvtest::writeFile(out / "In/a.txt", "old");
        TFileList files;
        files.Add(inPath, "a.txt", "In");
        files.Add(inPath + "sub/", "b.txt", "In/sub");
        ActionRun run(files, {std::string("Type=") + c.type, "Path=" + outPath});
        // EXDEV makes every rename report a cross-device move, so the move has to copy the data,
        // which is the path where the truncation strikes.
        ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
        // Named as the action reaches it: a move goes through its folder's handle.
        ScopedCopyInterruption truncation([&](const std::string &source) {
            // Only a.txt is cut, to two bytes ("ne"), so b.txt runs through normally and proves
            // the failure stays with one file.
            if (fs::path(source).filename() == "a.txt")
                fs::resize_file(source, 2);
        });
        run.worker.Execute();
        EXPECT_EQ(run.view.lineTexts(),
                  (Lines{std::string("Failed to ") + c.verb + " " + inPath + "a.txt to " + outPath + c.target +
                             " The file changed while it was copied",
                         std::string(c.done) + " " + inPath + "sub/b.txt to " + outPath + "In/sub" +
                             (c.type[0] == '0' ? "/b.txt" : "/")}));
        EXPECT_TRUE(run.job.minorError);
        EXPECT_EQ(qvtest::readFile(out / "In/a.txt"), "old");
        // The source still holds its truncated two bytes, so the failed move did not delete it.
        EXPECT_EQ(qvtest::readFile(in / "a.txt"), "ne") << "the source is never removed";
        std::vector<std::string> names;
        // Out/In may hold only the untouched old a.txt and the sub folder made for b.txt.
        for (const auto &entry : fs::directory_iterator(out / "In"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (Lines{"a.txt", "sub"})) << "no temporary file is left";
    }
}

// A copy that cannot be written or flushed whole never takes the target's
// place, in a job's batch or a test run, nor does a move across file systems
// remove its source; each file logs its error. A new target is not flushed
// by itself (its old content is none), so a failed flush fails only a.txt,
// which replaces a file; a write failing at the close (NFS) shows only for
// b.txt's new target, as a.txt's replacement was flushed before.
TEST_F(CMRActionTest, ACopyThatCannotBeWrittenWholeLeavesTheTargetAsItWas)
{
    const struct {
        const char *type;
        FileFault fault;
        int error;
        bool aFails, bFails;
    } cases[] = {
        {"0", FileFault::CopyData, ENOSPC, true, true},
        {"0", FileFault::Sync, EIO, true, false},
        {"0", FileFault::Close, EDQUOT, false, true},
        {"1", FileFault::CopyData, ENOSPC, true, true},
        {"1", FileFault::Sync, EIO, true, true},
        {"1", FileFault::Close, EDQUOT, false, true},
    };
    for (const auto &c : cases)
        for (const bool testRun : {false, true}) {
            const bool move = c.type[0] == '1';
            if (move && testRun)
                continue; // a test run's move is the job's
            SCOPED_TRACE(std::string(move ? "move " : "copy ") + SystemErrorText(c.error) +
                         (testRun ? ", test run" : ", job"));
            fs::remove_all(out);
            qvtest::writeFile(in / "a.txt", "new a");
            qvtest::writeFile(in / "b.txt", "new b");
            qvtest::writeFile(out / "a.txt", "old");
            Lines lines;
            {
                // These faults last only for the enclosing block, so the checks of the files below
                // run without them.
                const ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
                const ScopedFileFault fault(c.fault, c.error);
                if (testRun) {
                    TestItemRun<TCMRActionThread> test;
                    TCMRSettings settings;
                    settings.Destination = outPath;
                    // The test run is set up to scan the In folder, with the destination taken
                    // from settings.
                    test.worker.Setup(in.string(), {}, {}, false, 0, false, false, false, settings);
                    test.worker.Execute();
                    lines = test.view.lineTexts();
                    // The scan's progress lines are dropped, so both modes are compared against
                    // the same two result lines.
                    std::erase_if(lines, [](const std::string &line) { return line.starts_with("Scanning"); });
                } else {
                    TFileList files;
                    files.Add(inPath, "a.txt", "");
                    files.Add(inPath, "b.txt", "");
                    ActionRun run(files, {std::string("Type=") + c.type, "Path=" + outPath});
                    run.worker.Execute();
                    lines = run.view.lineTexts();
                }
            }
            const std::string verb = move ? "move " : "copy ";
            const std::string error = " " + SystemErrorText(c.error);
            const std::string aTo = move ? outPath : outPath + "a.txt";
            const std::string bTo = move ? outPath : outPath + "b.txt";
            const std::string done = move ? "Moved " : "Copied ";
            const std::string aLine = c.aFails ? "Failed to " + verb + inPath + "a.txt to " + aTo + error
                                               : done + inPath + "a.txt to " + aTo;
            const std::string bLine = c.bFails ? "Failed to " + verb + inPath + "b.txt to " + bTo + error
                                               : done + inPath + "b.txt to " + bTo;
            EXPECT_EQ(lines, (Lines{aLine, bLine}));
            // This is the expected tree: the fixture's files plus the old target. Each file that
            // succeeds then adds or replaces its Out copy ("new " plus its first letter gives "new
            // a" or "new b"), and for a move it loses its source.
            std::map<std::string, std::string> left{
                {"In/a.txt", "new a"}, {"In/b.txt", "new b"}, {"In/sub/b.txt", "new b"}, {"Out/a.txt", "old"}};
            for (const auto &[name, fails] : {std::pair{"a.txt", c.aFails}, std::pair{"b.txt", c.bFails}})
                if (!fails) {
                    left["Out/" + std::string(name)] = "new " + std::string(name).substr(0, 1);
                    if (move)
                        left.erase("In/" + std::string(name));
                }
            // The whole tree is compared, so any stray temporary file would fail the test.
            EXPECT_EQ(qvtest::fileTree(dir.path()), left) << "no temporary file is left";
        }
}

// The worker is driven file by file through ProcessFile and FilesDone, so the target folder can be
// removed between two files. The second file must still be copied into a newly made folder, with
// no minor error.
TEST_F(CMRActionTest, ATargetFolderRemovedBetweenTwoFilesIsMadeAgain)
{
    qvtest::writeFile(in / "c.txt", "c");
    TFileList files;
    ActionRun run(files, {"Type=0", "Path=" + outPath});
    run.worker.ProcessFile(nullptr, inPath, "a.txt", "", 5, 0, 0);
    run.worker.FilesDone();
    fs::remove_all(out);
    run.worker.ProcessFile(nullptr, inPath, "c.txt", "", 1, 0, 0);
    run.worker.FilesDone();
    EXPECT_EQ(qvtest::readFile(out / "c.txt"), "c");
    EXPECT_FALSE(run.job.minorError);
}

TEST_F(CMRActionTest, AFileInUseIsRetriedAndThenReported)
{
    TFileList files;
    files.Add(inPath, "a.txt", "");
    // The rename stays busy through every attempt, so after the retries the file is reported with
    // the EBUSY text and stays where it was.
    ActionRun run(files, {"Type=1", "Path=" + outPath, "Retry=1", "RetryCount=2", "RetryDelay=0"});
    {
        ScopedFileFault busy(FileFault::Rename, EBUSY);
        run.worker.Execute();
    }
    EXPECT_EQ(run.view.lineTexts(),
              Lines{"Failed to move " + inPath + "a.txt to " + outPath + " Device or resource busy"});
    EXPECT_TRUE(fs::exists(in / "a.txt"));
}

TEST_F(CMRActionTest, AnAbortDuringARetryWaitStopsTheAction)
{
    TFileList files;
    files.Add(inPath, "a.txt", "");
    ActionRun run(files, {"Type=1", "Path=" + outPath, "Retry=1", "RetryCount=3", "RetryDelay=5"});
    const auto start = std::chrono::steady_clock::now();
    // The time bound checks that the abort ended the retry waits early instead of letting them run
    // to the end.
    EXPECT_EQ(abortedWhileBusy(run.worker, FileFault::Rename), "Aborted");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// With Overwrite=0, a.txt copies, and its record gets the target folder, name and full path plus
// ExecutionResult=1. b.txt meets the old Out/sub/b.txt, so it gets ExecutionResult=0 with File
// exists and keeps its source path. A rename records only the new name and the new full path.
TEST_F(CMRActionTest, ATestRunWritesTheResultIntoEachRecord)
{
    qvtest::writeFile(out / "sub/b.txt", "old");
    struct Case {
        std::string type;
        Lines a, b; // the values of the records of a.txt and b.txt
    };
    const Case cases[] = {
        {"0",
         {"DestinationFolder=" + outPath, "DestinationName=a.txt", "FullFilename=" + outPath + "a.txt",
          "ExecutionResult=1"},
         {"DestinationFolder=" + outPath + "sub/", "DestinationName=b.txt", "FullFilename=" + inPath + "sub/b.txt",
          "ExecutionResult=0", "ExecutionMessage=File exists"}},
        {"2",
         {"DestinationName=a.new", "FullFilename=" + inPath + "a.new", "ExecutionResult=1"},
         {"DestinationName=b.new", "FullFilename=" + inPath + "sub/b.new", "ExecutionResult=1"}},
    };
    for (const Case &c : cases) {
        RecordingView view;
        TCMRActionThread worker(nullptr);
        attach(worker, view, true);
        TCMRSettings settings;
        settings.Destination = c.type == "2" ? "*.new" : outPath;
        settings.Overwrite = 0;
        worker.Setup(in.string(), {}, {}, false, std::stoi(c.type), true, true, false, settings);
        worker.Execute();
        ASSERT_NE(worker.FileList, nullptr);
        ASSERT_EQ(worker.FileList->Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const TFileRecord &record = *worker.FileList->Records(i);
            Lines shown;
            // Empty values are left out, so a success with no ExecutionMessage matches expected
            // lists that omit it.
            for (const char *name : {"DestinationFolder", "DestinationName", "FullFilename", "ExecutionResult",
                                     "ExecutionMessage"})
                if (!record.Values(name).empty())
                    shown.push_back(std::string(name) + "=" + record.Values(name));
            EXPECT_EQ(shown, i == 0 ? c.a : c.b) << "type " << c.type;
        }
        // The step still ends as done although one file failed.
        EXPECT_EQ(view.states[0], StepDone);
    }
}

// Overwrite defaults to 1 when absent or not a number. RetryCount and RetryDelay read as 0 when
// Retry is 0, whatever numbers are stored (7 and 9 become 0). A RetryCount that is not a number
// reads as 0.
TEST(CMRSettings, StoredValues)
{
    struct Case {
        TStringList values;
        int overwrite, retryCount, retryDelay;
        bool retry;
    };
    const Case cases[] = {
        {{}, 1, 0, 0, false},
        {{"Overwrite=0", "Retry=0", "RetryCount=7", "RetryDelay=9"}, 0, 0, 0, false},
        {{"Overwrite=x", "Retry=1", "RetryCount=x", "RetryDelay=2"}, 1, 0, 2, true},
        {{"Overwrite=2", "Retry=1", "RetryCount=3", "RetryDelay=5"}, 2, 3, 5, true},
    };
    for (const Case &c : cases) {
        const TCMRSettings s = TCMRSettings::FromValues(c.values);
        EXPECT_EQ(s.Overwrite, c.overwrite) << c.values.Text();
        EXPECT_EQ(s.Retry, c.retry) << c.values.Text();
        EXPECT_EQ(s.RetryCount, c.retryCount) << c.values.Text();
        EXPECT_EQ(s.RetryDelay, c.retryDelay) << c.values.Text();
    }
}

// With a wildcard destination, the filename filter is the pattern only when it is enabled and not
// a regular expression. With a regular-expression destination, a wildcard filter becomes an
// anchored expression with each "*" as a group (a*.txt gives ^a(.*)\.txt$) and a regex filter is
// used as written. Without a filter, or without a Path, the pattern is ^(.*)$.
TEST(CMRNamePattern, FromTheFilterByDestinationMode)
{
    struct Case {
        TStringList values;
        std::string pattern;
    };
    const Case cases[] = {
        {{"Path=/out/", "FilterFilenameEnabled=1", "FilterFilename=*.txt"}, "*.txt"},
        {{"Path=/out/", "FilterFilenameEnabled=0", "FilterFilename=*.txt"}, ""},
        {{"Path=/out/", "FilterFilenameEnabled=1", "FilterFilename=x", "FilterFilenameRegex=1"}, ""},
        {{"Path=$1", "PathRegex=1", "FilterFilenameEnabled=1", "FilterFilename=a*.txt"}, "^a(.*)\\.txt$"},
        {{"Path=$1", "PathRegex=1", "FilterFilenameEnabled=1", "FilterFilename=(a)", "FilterFilenameRegex=1"},
         "(a)"},
        {{"Path=$1", "PathRegex=1"}, "^(.*)$"},
        {{"PathRegex=1", "FilterFilenameEnabled=1", "FilterFilename=(a)", "FilterFilenameRegex=1"}, "^(.*)$"},
    };
    for (const Case &c : cases) {
        TCMRActionThread worker(nullptr);
        worker.Init();
        worker.LoadFromValues(c.values, {});
        EXPECT_EQ(worker.NamePattern, c.pattern) << c.values.Text();
    }
}

} // namespace
