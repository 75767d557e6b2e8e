/*
 * Tests the folder source worker as it walks a folder tree under a "*.txt" filter. They cover the
 * Subfolder value the folder options give each record, exclusion masks, folder links, and errors
 * in job and test runs. SourceRun holds one run's view, job, worker and list, and the fixture
 * builds the In tree that run() scans. runWithThreads gathers a whole run into an Outcome, so runs
 * with and without extra listing threads can be compared field by field.
 */
#include "items/sources/FolderSource.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "platform/FolderLookahead.h"
#include "support/ScanTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;

// One job's folder source with what it reported.
struct SourceRun {
    RecordingView view;
    FakeJob job;
    // The worker gets the job's address, so job must be declared above it, since members are built
    // in declaration order.
    TFolderSourceThread worker{&job};
    TFileList list;

    // Name -> subfolder of every record.
    std::map<std::string, std::string> found() const
    {
        // The map is keyed by Name, so records sharing a name would collapse into one; every file
        // in the fixture has its own name.
        std::map<std::string, std::string> result;
        for (int i = 0; i < list.Count(); ++i)
            result[list.Records(i)->Values("Name")] = list.Records(i)->Values("Subfolder");
        return result;
    }
};

// In/a.txt, In/A/x.txt, In/A/B/y.txt, In/C/B/z.txt and In/C/skip.log.
class FolderSourceTest : public ::testing::Test {
protected:
    FolderSourceTest()
    {
        // Each file's content is its own relative path, which gives every file a distinct,
        // non-empty body.
        for (const char *file : {"a.txt", "A/x.txt", "A/B/y.txt", "C/B/z.txt", "C/skip.log"})
            qvtest::writeFile(in / file, file);
    }

    // A job's folder source over In (or path) with a "*.txt" filter, run.
    std::unique_ptr<SourceRun> run(const TFolderSourceOptions &options, const std::string &path = "")
    {
        auto r = std::make_unique<SourceRun>();
        attach(r->worker, r->view, false);
        // An empty path means the In folder, and the filter keeps only names matching "*.txt".
        r->worker.Setup(path.empty() ? in.string() : path, {"FilterFilenameEnabled=1", "FilterFilename=*.txt"},
                        {}, false, 1, options);
        // FileList must be set before Execute so that records land in this run's list.
        r->worker.FileList = &r->list;
        r->worker.Execute();
        return r;
    }

    qvtest::TempDir dir;
    const fs::path in = dir / "In";
};

TEST_F(FolderSourceTest, SubfoldersRecordedByTheFolderOptions)
{
    struct Case {
        bool keepStructure, keepRoot;
        std::map<std::string, std::string> expected;
    };
    // With both options on, Subfolder starts with the root's name "In". Without KeepRootFolder it
    // is relative to In, so a.txt gets "". Without KeepFolderStructure every record gets "".
    // skip.log never appears because of the filter.
    const Case cases[] = {
        {true, true, {{"a.txt", "In"}, {"x.txt", "In/A"}, {"y.txt", "In/A/B"}, {"z.txt", "In/C/B"}}},
        {true, false, {{"a.txt", ""}, {"x.txt", "A"}, {"y.txt", "A/B"}, {"z.txt", "C/B"}}},
        {false, true, {{"a.txt", ""}, {"x.txt", ""}, {"y.txt", ""}, {"z.txt", ""}}},
    };
    for (const Case &c : cases) {
        TFolderSourceOptions options;
        options.IncludeSubfolders = true;
        options.KeepFolderStructure = c.keepStructure;
        options.KeepRootFolder = c.keepRoot;
        EXPECT_EQ(run(options)->found(), c.expected) << c.keepStructure << c.keepRoot;
    }
}

TEST_F(FolderSourceTest, ATrailingSlashOnTheFolderChangesNothing)
{
    TFolderSourceOptions options;
    options.IncludeSubfolders = true;
    options.KeepFolderStructure = true;
    const auto r = run(options, in.string() + "/");
    EXPECT_EQ(r->found().at("a.txt"), "In");
    EXPECT_EQ(r->found().at("y.txt"), "In/A/B");
    // Record 0 is a.txt, the first file scanned, and its Folder keeps the slash the path was given
    // with.
    EXPECT_EQ(r->list.Records(0)->Values("Folder"), in.string() + "/");
}

// Each folder's own files are logged before any of its subfolders are scanned, and subfolders are
// walked depth first: A, A/B, then C, C/B.
TEST_F(FolderSourceTest, FilesOfAFolderComeBeforeItsSubfolders)
{
    TFolderSourceOptions options;
    options.IncludeSubfolders = true;
    const auto r = run(options);
    const std::string root = in.string();
    const std::vector<std::string> expected = {
        "Scanning " + root,
        "Using " + root + "/a.txt",
        "Scanning " + root + "/A",
        "Using " + root + "/A/x.txt",
        "Scanning " + root + "/A/B",
        "Using " + root + "/A/B/y.txt",
        "Scanning " + root + "/C",
        "Dismissed " + root + "/C/skip.log",
        "Scanning " + root + "/C/B",
        "Using " + root + "/C/B/z.txt",
    };
    EXPECT_EQ(r->view.lineTexts(), expected);
    // FileCount is 5, not 4: the dismissed skip.log is counted too.
    EXPECT_EQ(r->worker.FileCount, 5);
    EXPECT_FALSE(r->job.minorError);
}

TEST_F(FolderSourceTest, WithoutSubfoldersOnlyTheFolderItself)
{
    // Default options leave IncludeSubfolders off, so only In's own a.txt is found, with an empty
    // Subfolder.
    EXPECT_EQ(run({})->found(), (std::map<std::string, std::string>{{"a.txt", ""}}));
}

TEST_F(FolderSourceTest, ExcludeMasksSeeFullPaths)
{
    struct Case {
        std::string masks;
        bool regex;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Any folder named B, at any depth, with all it holds.
        {"*/B", false, {"a.txt", "x.txt"}},
        // A bare name never fits a full path as a mask...
        {"B", false, {"a.txt", "x.txt", "y.txt", "z.txt"}},
        // ...but as an expression it is found anywhere in the path. ("/B", not
        // "B": letter case is ignored, and the random test folder may hold a "b".)
        {"/B", true, {"a.txt", "x.txt"}},
        {"/x\n*/C", false, {"a.txt", "x.txt", "y.txt"}},
    };
    for (const Case &c : cases) {
        TFolderSourceOptions options;
        options.IncludeSubfolders = true;
        options.ExcludeFoldersEnabled = true;
        options.ExcludeFolders = c.masks;
        options.ExcludeFoldersRegex = c.regex;
        std::vector<std::string> names;
        for (const auto &found : run(options)->found())
            names.push_back(found.first);
        // The names come out of the map, so they compare in sorted order.
        EXPECT_EQ(names, c.names) << c.masks;
    }
}

TEST_F(FolderSourceTest, AnExcludedRootIsNoError)
{
    TFolderSourceOptions options;
    options.IncludeSubfolders = true;
    options.ExcludeFoldersEnabled = true;
    options.ExcludeFolders = "*/In";
    const auto r = run(options);
    EXPECT_EQ(r->view.lineTexts(), std::vector<std::string>{"Excluding " + in.string()});
    EXPECT_EQ(r->list.Count(), 0);
}

TEST_F(FolderSourceTest, ALinkToAFolderIsNotFollowed)
{
    // There are three links: one to a sibling, one looping back to the root, and one leaving the
    // tree. None is entered, so only the four real files are found and the loop cannot recurse.
    fs::create_directory_symlink(in / "A", in / "LinkToA");
    fs::create_directory_symlink(in, in / "C/Loop");
    qvtest::writeFile(dir / "Out/o.txt", "o");
    fs::create_directory_symlink(dir / "Out", in / "LinkOut");
    TFolderSourceOptions options;
    options.IncludeSubfolders = true;
    options.KeepFolderStructure = true;
    const std::map<std::string, std::string> expected = {
        {"a.txt", "In"}, {"x.txt", "In/A"}, {"y.txt", "In/A/B"}, {"z.txt", "In/C/B"}};
    EXPECT_EQ(run(options)->found(), expected);
}

TEST_F(FolderSourceTest, AMissingFolderEndsTheJobsRun)
{
    SourceRun r;
    attach(r.worker, r.view, false);
    r.worker.Setup((dir / "nothing").string(), {}, {}, false, 1, {});
    r.worker.FileList = &r.list;
    try {
        r.worker.Execute();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Folder doesn't exist " + (dir / "nothing").string());
    }
}

TEST_F(FolderSourceTest, ATestRunShowsTheFailureOnItsRows)
{
    SourceRun r;
    attach(r.worker, r.view, true);
    r.worker.Setup((dir / "nothing").string(), {}, {}, false, 1, {});
    r.worker.Execute();
    const std::string error = "Folder doesn't exist " + (dir / "nothing").string();
    EXPECT_EQ(r.view.lines, (std::vector<std::pair<int, std::string>>{{2, error}}));
    // Once row 0 has failed, rows 1 and 2 are skipped rather than run.
    EXPECT_EQ(r.view.states, (std::map<int, int>{{0, StepFailed}, {1, StepSkipped}, {2, StepSkipped}}));
    EXPECT_EQ(r.view.texts[0], error);
    EXPECT_TRUE(r.view.finished);
}

TEST_F(FolderSourceTest, ATestRunCountsFoldersAndFilesOnItsRows)
{
    SourceRun r;
    attach(r.worker, r.view, true);
    TFolderSourceOptions options;
    options.IncludeSubfolders = true;
    r.worker.Setup(in.string(), {}, {}, false, 1, options);
    r.worker.Execute();
    EXPECT_EQ(r.view.states, (std::map<int, int>{{0, StepDone}, {1, StepDone}, {2, StepDone}}));
    // In, A, A/B, C and C/B make five folders, and with no filter all five files are kept, so both
    // rows read "5".
    EXPECT_EQ(r.view.texts[1], "5");
    EXPECT_EQ(r.view.texts[2], "5");
    // No list was assigned in this test run, yet the worker ends with a list holding all five
    // files.
    ASSERT_NE(r.worker.FileList, nullptr);
    EXPECT_EQ(r.worker.FileList->Count(), 5);
}

TEST_F(FolderSourceTest, AnAbortedScanFailsTheSource)
{
    SourceRun r;
    attach(r.worker, r.view, false);
    TFolderSourceOptions options;
    options.IncludeSubfolders = true;
    r.worker.Setup(in.string(), {}, {}, false, 1, options);
    r.worker.FileList = &r.list;
    // Terminating before Execute makes the run throw and add no records.
    r.worker.Terminate();
    EXPECT_THROW(r.worker.Execute(), Exception);
    EXPECT_EQ(r.list.Count(), 0);
}

// All that a run of a folder source shows, for comparing runs.
struct Outcome {
    std::vector<std::pair<int, std::string>> lines;
    std::vector<std::pair<int, std::string>> stepTexts;
    std::vector<std::string> records; // Folder, Name and Subfolder in list order
    std::string error;

    // The defaulted comparison checks every field, so lines, step texts, records and error must
    // all match.
    bool operator==(const Outcome &) const = default;
};

// A run over the scan tree with threads listing ahead (0: the run's own
// thread alone), keeping the folder structure under the root's name and
// excluding every "sub3"; abortAt > 0 aborts when that many lines are logged.
Outcome runWithThreads(const fs::path &folder, int threads, bool standalone, const TStringList &filter,
                       size_t abortAt = 0)
{
    // The listing-thread setting outlives this run, so it is set back to -1 below before
    // returning.
    SetListingThreads(threads);
    SourceRun r;
    attach(r.worker, r.view, standalone);
    r.view.onLine = [&](const std::string &) {
        // The line is already recorded when onLine fires, so abortAt 2 terminates as the second
        // line is logged. abortAt 0 never matches, because the size is at least 1 by then.
        if (r.view.lines.size() == abortAt)
            r.worker.Terminate();
    };
    TFolderSourceOptions options;
    options.IncludeSubfolders = options.KeepFolderStructure = options.KeepRootFolder = true;
    options.ExcludeFoldersEnabled = true;
    options.ExcludeFolders = "*/sub3";
    r.worker.Setup(folder.string(), filter, {}, false, 1, options);
    // A test run gets no list from here; records are read from whatever list the worker ends with.
    if (!standalone)
        r.worker.FileList = &r.list;
    Outcome outcome;
    try {
        r.worker.Execute();
    } catch (const Exception &e) {
        outcome.error = e.what();
    }
    SetListingThreads(-1);
    outcome.lines = r.view.lines;
    outcome.stepTexts = r.view.textHistory;
    // FileList is checked on each pass, so a run left without a list yields no records instead of
    // a null access.
    for (int i = 0; r.worker.FileList && i < r.worker.FileList->Count(); ++i)
        if (const TFileRecord *record = r.worker.FileList->Records(i))
            outcome.records.push_back(record->Values("Folder") + record->Values("Name") + " [" +
                                      record->Values("Subfolder") + "]");
    return outcome;
}

const TStringList textFiles = {"FilterFilenameEnabled=1", "FilterFilename=*.txt"};

// Folders are listed and tested on several threads, but a run shows exactly
// what the run's own thread alone shows: lines, their order, records, counts.
TEST(FolderSourceThreads, TheSameRunWithOrWithoutListingThreads)
{
    const qvtest::ScanTree tree;
    for (const bool standalone : {false, true}) {
        const Outcome alone = runWithThreads(tree.path(), 0, standalone, textFiles);
        // The tree must give over 400 records so that extra threads really have folders to list
        // ahead.
        ASSERT_GT(alone.records.size(), 400u);
        EXPECT_EQ(alone.error, "");
        for (const int threads : {1, 8})
            EXPECT_TRUE(runWithThreads(tree.path(), threads, standalone, textFiles) == alone)
                << threads << " threads, standalone " << standalone;
    }
}

TEST(FolderSourceThreads, AnUnreadableFolderIsReportedInItsPlace)
{
    const qvtest::ScanTree tree(true);
    // The run is made as an unprivileged user so that the closed folder cannot be read.
    EXPECT_TRUE(qvtest::asUnprivilegedUser([&] {
        const Outcome alone = runWithThreads(tree.path(), 0, false, textFiles);
        const std::string closed = "Cannot list the folder \"" + tree.path().string() + "/c d/closed/\"";
        const auto error = std::find_if(alone.lines.begin(), alone.lines.end(),
                                        [&](const auto &line) { return line.second.rfind(closed, 0) == 0; });
        // The error line must be logged at LogError and come right after the line scanning the
        // closed folder, and an 8-thread run must match exactly.
        return error != alone.lines.end() && error->first == LogError &&
               (error - 1)->second == "Scanning " + tree.path().string() + "/c d/closed" &&
               runWithThreads(tree.path(), 8, false, textFiles) == alone;
    }));
}

// An abort, or a filter value that is no number met in one folder while
// threads list others, ends the run at the same line with the same error.
TEST(FolderSourceThreads, AbortsAndErrorsEndTheRunInTheSamePlace)
{
    const qvtest::ScanTree tree;
    // Only one file's path fits this filter, so the size "abc" is parsed only when that file is
    // tested, deep in the tree.
    const TStringList badSizeInOneFolder = {"FilterFilenameEnabled=1", "FilterFilename=*/sub4/leaf-2/a.txt",
                                            "FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=abc"};
    for (const bool standalone : {false, true}) {
        for (const size_t abortAt : {1, 2, 300}) {
            const Outcome alone = runWithThreads(tree.path(), 0, standalone, textFiles, abortAt);
            // A test run logs the abort as one more line and throws nothing, while a job run
            // throws "Aborted".
            EXPECT_EQ(alone.lines.size(), abortAt + (standalone ? 1 : 0)) << "a test run logs the error too";
            EXPECT_EQ(alone.error, standalone ? "" : "Aborted");
            EXPECT_TRUE(runWithThreads(tree.path(), 8, standalone, textFiles, abortAt) == alone) << abortAt;
        }
        const Outcome alone = runWithThreads(tree.path(), 0, standalone, badSizeInOneFolder);
        // In a test run the parse error is the last logged line; in a job run it is the thrown
        // message.
        EXPECT_NE((standalone ? alone.lines.back().second : alone.error).find("is not a valid integer"), std::string::npos);
        EXPECT_TRUE(runWithThreads(tree.path(), 8, standalone, badSizeInOneFolder) == alone);
    }
}

TEST(FolderSourceValues, StoredFlagsAndConstants)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/Sub/a.txt", "a");
    qvtest::writeFile(dir / "In/Skip/b.txt", "b");
    const TStringList constants = {"Root=" + dir.path().string(), "Skip=Skip"};
    struct Case {
        TStringList values;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        // Stored without IncludeSubfolders: off.
        {{"Type=1", "Path=%const_Root%/In/Sub"}, {{"a.txt", ""}}},
        // Stored without KeepRootFolder: on.
        {{"Type=1", "Path=%const_Root%/In", "IncludeSubfolders=1", "KeepFolderStructure=1",
          "ExcludeFoldersEnabled=1", "ExcludeFolders=*/%const_Skip%"},
         {{"a.txt", "In/Sub"}}},
        {{"Type=1", "Path=%const_Root%/In", "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=0",
          "ExcludeFolders=*/Skip"},
         {{"a.txt", "Sub"}, {"b.txt", "Skip"}}},
    };
    for (const Case &c : cases) {
        SourceRun r;
        attach(r.worker, r.view, false);
        // The item's values and constants alone set up the worker here, with no call to Setup.
        r.worker.LoadFromValues(c.values, constants);
        r.worker.FileList = &r.list;
        r.worker.Execute();
        EXPECT_EQ(r.found(), c.expected) << c.values.Text();
        // The ItemType follows the stored Type=1.
        EXPECT_EQ(r.worker.ItemType, 1);
    }
}

} // namespace
