/*
 * Checks the delete action's worker: each listed file is deleted, refused or dismissed by the
 * filename filter, and the folders a delete empties are removed as the removal flags ask. A test
 * builds a TFileList whose records carry a folder with its trailing slash, a name and a subfolder.
 * It hands the list with settings values to a DeleteRun, calls Execute, then compares the view's
 * lines, the records still listed and the disk. Further tests put a directory link and an excluded
 * folder in the way, retry and abort under an injected fault, read the result columns of a test
 * run, and parse the stored settings.
 */
#include "items/actions/DeleteAction.h"

#include "ItemTestSupport.h"
#include "platform/FileAttributes.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using LevelLines = std::vector<std::pair<int, std::string>>;

using DeleteRun = JobItemRun<TDeleteActionThread>;

// In/a.txt, In/ro.txt (read-only) and In/sub/b.txt, all listed.
class DeleteActionTest : public ::testing::Test {
protected:
    DeleteActionTest()
    {
        qvtest::writeFile(in / "a.txt", "a");
        qvtest::writeFile(in / "ro.txt", "ro");
        qvtest::writeFile(in / "sub/b.txt", "b");
        // Set after the file is written, so the fixture can still create it; every test that runs
        // on ro.txt expects its delete to fail with Permission denied.
        SetFileAttributes((in / "ro.txt").string(), faReadOnly);
        list.Add(inPath, "a.txt", "");
        list.Add(inPath, "ro.txt", "");
        // Its subfolder "sub" is the part of its folder below In, which the folder-removal cases
        // use to find where climbing must stop.
        list.Add(inPath + "sub/", "b.txt", "sub");
    }

    qvtest::TempDir dir;
    const fs::path in = dir / "In";
    // Declared after dir and in, which it is built from; the trailing slash lets each expected
    // line join folder and name directly.
    const std::string inPath = in.string() + "/";
    TFileList list;
};

// Also as root: the file layer refuses a read-only file itself.
TEST_F(DeleteActionTest, DeletesListedFilesButNoReadOnlyOne)
{
    // No removal flag is given, so only files go and every folder stays.
    DeleteRun run(list, {"Type=3"});
    run.worker.Execute();
    // Each line comes with its level; the refused file's line carries level 2, and the run goes on
    // to sub/b.txt after it.
    EXPECT_EQ(run.view.lines, (LevelLines{{1, "Deleted " + inPath + "a.txt"},
                                          {2, "Failed to delete " + inPath + "ro.txt Permission denied"},
                                          {1, "Deleted " + inPath + "sub/b.txt"}}));
    // Deleted records leave the list; only the refused one is still listed.
    EXPECT_EQ(listed(list), Lines{inPath + "ro.txt []"});
    EXPECT_FALSE(fs::exists(in / "a.txt"));
    EXPECT_EQ(qvtest::readFile(in / "ro.txt"), "ro");
    EXPECT_TRUE(fs::is_directory(in / "sub")) << "no folder removal asked for";
    // A refused file counts as a minor error, not one that ends the run.
    EXPECT_TRUE(run.job.minorError);
}

TEST_F(DeleteActionTest, OnlyFilesThatPassTheFilter)
{
    // Only b.txt matches b.*, so the other two are logged as dismissed and left alone.
    DeleteRun run(list, {"Type=3", "FilterFilenameEnabled=1", "FilterFilename=b.*"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), (Lines{"Dismissed " + inPath + "a.txt", "Dismissed " + inPath + "ro.txt",
                                           "Deleted " + inPath + "sub/b.txt"}));
    EXPECT_TRUE(fs::exists(in / "a.txt"));
}

// Which folders go after the file's delete, from the folder, the record's
// subfolder and the removal flags.
TEST_F(DeleteActionTest, EmptiedFoldersAreRemoved)
{
    struct Case {
        std::string name;
        Lines files;        // below dir; the first is listed and deleted (or fails)
        std::string folder; // of the listed file, below dir
        std::string subfolder;
        TStringList flags;
        Lines removed;       // the "Removed folder" lines' folders below dir, in order
        Lines gone, kept;    // folders below dir
    };
    // Worked through "up to the root of the subfolder": the file's folder r/x/y ends in the
    // subfolder x/y, so the climb goes from r/x/y up to r/x, where the subfolder starts, and stops
    // before r. A subfolder that is not a whole-name ending of the folder (q/y, or x/y against
    // ax/y), or an empty one, limits the removal to the file's own folder.
    const Case cases[] = {
        {"no removal", {"r/x/y/f.txt"}, "r/x/y", "x/y", {}, {}, {}, {"r/x/y"}},
        {"own folder only", {"r/x/y/f.txt"}, "r/x/y", "x/y", {"RemoveCurrent=1"}, {"r/x/y"}, {"r/x/y"}, {"r/x"}},
        {"up to the root of the subfolder",
         {"r/x/y/f.txt"}, "r/x/y", "x/y", {"RemoveCurrent=1", "RemoveParent=1"}, {"r/x/y", "r/x"}, {"r/x"}, {"r"}},
        {"the root's own name in the subfolder",
         {"r/x/y/f.txt"}, "r/x/y", "r/x/y", {"RemoveCurrent=1", "RemoveParent=1"}, {"r/x/y", "r/x", "r"}, {"r"}, {}},
        {"no subfolder: own folder only",
         {"r/x/y/f.txt"}, "r/x/y", "", {"RemoveCurrent=1", "RemoveParent=1"}, {"r/x/y"}, {"r/x/y"}, {"r/x"}},
        {"a subfolder the folder does not end in",
         {"r/x/y/f.txt"}, "r/x/y", "q/y", {"RemoveCurrent=1", "RemoveParent=1"}, {"r/x/y"}, {"r/x/y"}, {"r/x"}},
        {"a subfolder matching only part of a name",
         {"r/ax/y/f.txt"}, "r/ax/y", "x/y", {"RemoveCurrent=1", "RemoveParent=1"}, {"r/ax/y"}, {"r/ax/y"}, {"r/ax"}},
        {"a folder holding other files is kept",
         {"r/x/y/f.txt", "r/x/other.txt"}, "r/x/y", "x/y", {"RemoveCurrent=1", "RemoveParent=1"}, {"r/x/y"},
         {"r/x/y"}, {"r/x"}},
        {"empty subfolders kept without the flag",
         {"r/x/f.txt", "r/x/e/"}, "r/x", "x", {"RemoveCurrent=1", "RemoveParent=1"}, {}, {}, {"r/x/e"}},
        {"empty subfolders go first with the flag, each with its line",
         {"r/x/f.txt", "r/x/e/f/", "r/x/g/"}, "r/x", "x",
         {"RemoveCurrent=1", "RemoveParent=1", "RemoveEmptySubfolders=1"}, {"r/x/e/f", "r/x/e", "r/x/g", "r/x"},
         {"r/x"}, {"r"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir root;
        // A trailing slash marks an empty folder to create rather than a file to write.
        for (const std::string &f : c.files)
            f.back() == '/' ? (void)fs::create_directories(root / f) : qvtest::writeFile(root / f, "x");
        const std::string folder = (root / c.folder).string() + "/";
        TFileList files;
        // Only the first file is listed, so any other file stays and keeps its folder from being
        // empty.
        files.Add(folder, fs::path(c.files.front()).filename().string(), c.subfolder);
        TStringList values = c.flags;
        values.Add("Type=3");
        DeleteRun run(files, values);
        run.worker.Execute();

        // The delete line comes first, then one "Removed folder" line per folder in the order of
        // c.removed.
        Lines expected{"Deleted " + folder + fs::path(c.files.front()).filename().string()};
        for (const std::string &folder : c.removed)
            expected.push_back("Removed folder " + (root / folder).string());
        EXPECT_EQ(run.view.lineTexts(), expected);
        for (const std::string &f : c.gone)
            EXPECT_FALSE(fs::exists(root / f)) << f;
        for (const std::string &f : c.kept)
            EXPECT_TRUE(fs::is_directory(root / f)) << f;
        EXPECT_TRUE(fs::is_directory(root.path())) << "never above the subfolder's root";
    }
}

// The list of a scan of In that left In/keep out; before the delete runs,
// In/sub is put aside and a link to a folder outside takes its place.
TEST_F(DeleteActionTest, NeitherThroughALinkNorIntoAnExcludedFolder)
{
    qvtest::writeFile(dir / "Outside/b.txt", "outside");
    fs::create_directories(dir / "In/keep/inner");
    fs::create_directories(dir / "In/sub/empty");
    TFileList files;
    files.Add(inPath, "a.txt", "", inPath);
    files.Add(inPath + "sub/", "b.txt", "sub", inPath);
    // keep/inner is empty, so only this exclusion keeps RemoveEmptySubfolders from taking it.
    files.ExcludeFolder(inPath + "keep");
    // The swap happens after listing, so the record for sub/b.txt now leads through a link into
    // Outside.
    fs::rename(in / "sub", in / "sub.orig");
    fs::create_directory_symlink(dir / "Outside", in / "sub");
    DeleteRun run(files, {"Type=3", "RemoveCurrent=1", "RemoveParent=1", "RemoveEmptySubfolders=1"});
    run.worker.Execute();
    // After a.txt goes, In's empty subfolders are removed: sub.orig/empty is, keep/inner is
    // excluded and the link sub is not followed; In still holds files and stays. Then b.txt is
    // refused because its folder is now the link.
    EXPECT_EQ(run.view.lineTexts(),
              (Lines{"Deleted " + inPath + "a.txt", "Removed folder " + inPath + "sub.orig/empty",
                     "Failed to delete " + inPath + "sub/b.txt The file's folder is no longer the one it was found in"}));
    EXPECT_EQ(qvtest::readFile(dir / "Outside/b.txt"), "outside");
    EXPECT_EQ(qvtest::readFile(in / "sub.orig/b.txt"), "b");
    EXPECT_TRUE(fs::is_directory(in / "keep/inner")) << "excluded by the scan";
}

TEST_F(DeleteActionTest, AFailedDeleteStillTestsTheFolder)
{
    qvtest::writeFile(dir / "other/sub/gone.txt", "x");
    // The record names a file that no longer exists when the delete runs.
    fs::remove(dir / "other/sub/gone.txt");
    TFileList files;
    // With subfolder "sub", the climb stops at other/sub, so other is kept.
    files.Add((dir / "other/sub").string() + "/", "gone.txt", "sub");
    files.Add(inPath, "ro.txt", "");
    DeleteRun run(files, {"Type=3", "RemoveCurrent=1", "RemoveParent=1"});
    // A file deleted since it was listed is no file to delete, but its
    // folder, now empty, still goes.
    run.worker.ProcessFile(nullptr, (dir / "other/sub").string() + "/", "gone.txt", "sub", 0, 0, 0);
    run.worker.ProcessFile(nullptr, inPath, "ro.txt", "", 0, 0, faReadOnly);
    EXPECT_EQ(run.view.lineTexts(),
              (Lines{"Failed to delete " + (dir / "other/sub/gone.txt").string() + " No such file or directory",
                     "Removed folder " + (dir / "other/sub").string(),
                     "Failed to delete " + inPath + "ro.txt Permission denied"}));
    EXPECT_TRUE(fs::is_directory(dir / "other"));
    EXPECT_TRUE(fs::is_directory(in)) << "a folder that is not empty is kept, silently";
}

TEST_F(DeleteActionTest, AFileInUseIsRetriedAndThenReported)
{
    TFileList files;
    files.Add(inPath, "a.txt", "");
    // RetryDelay=0 keeps the retries from waiting; RetryCount=2 sets how many there are.
    DeleteRun run(files, {"Type=3", "Retry=1", "RetryCount=2", "RetryDelay=0"});
    {
        // The fault makes each delete fail with EBUSY until the block ends, before the disk is
        // checked.
        ScopedFileFault busy(FileFault::Delete, EBUSY);
        run.worker.Execute();
    }
    // The retries leave no lines of their own; only the final failure is reported.
    EXPECT_EQ(run.view.lineTexts(), Lines{"Failed to delete " + inPath + "a.txt Device or resource busy"});
    EXPECT_EQ(listed(files), Lines{inPath + "a.txt []"});
    EXPECT_TRUE(fs::exists(in / "a.txt"));
}

TEST_F(DeleteActionTest, AnAbortDuringARetryWaitStopsTheAction)
{
    TFileList files;
    files.Add(inPath, "a.txt", "");
    // Three retries five seconds apart would far outlast the three-second bound below, so passing
    // shows the abort cuts the wait short.
    DeleteRun run(files, {"Type=3", "Retry=1", "RetryCount=3", "RetryDelay=5"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(abortedWhileBusy(run.worker, FileFault::Delete), "Aborted");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(fs::exists(in / "a.txt"));
}

// The folders a test run empties go; the scan of the test folder goes on
// without them.
TEST_F(DeleteActionTest, ATestRunEmptiesFullFilename)
{
    TestItemRun<TDeleteActionThread> run;
    TDeleteSettings settings;
    settings.RemoveCurrent = true;
    // Setup runs on In with only RemoveCurrent set among the delete settings.
    run.worker.Setup(in.string(), {}, {}, false, 3, true, false, false, settings);
    run.worker.Execute();
    ASSERT_NE(run.worker.FileList, nullptr);
    Lines shown;
    // One line per record, from its name and the result columns the run filled in.
    for (int i = 0; i < run.worker.FileList->Count(); ++i) {
        const TFileRecord &r = *run.worker.FileList->Records(i);
        shown.push_back(r.Values("Name") + " [" + r.Values("FullFilename") + "] " + r.Values("ExecutionResult") +
                        " " + r.Values("ExecutionMessage"));
    }
    // Deleted files get an empty FullFilename and result 1; ro.txt keeps its path with result 0
    // and the error message.
    EXPECT_EQ(shown, (Lines{"a.txt [] 1 ", "ro.txt [" + inPath + "ro.txt] 0 Permission denied", "b.txt [] 1 "}));
    // b.txt's delete emptied sub, so RemoveCurrent removed it; In still holds ro.txt.
    EXPECT_FALSE(fs::exists(in / "sub"));
    EXPECT_EQ(run.view.states[0], StepDone);
    EXPECT_EQ(run.view.states[1], StepDone);
}

TEST(DeleteSettings, StoredValues)
{
    struct Case {
        TStringList values;
        bool current, parent, subfolders, retry;
        int retryCount, retryDelay;
    };
    // The third case shows RetryCount and RetryDelay are taken only when Retry is on; the fourth,
    // that a count that is no number gives 0 while the delay is still read.
    const Case cases[] = {
        {{}, false, false, false, false, 0, 0},
        {{"RemoveCurrent=1", "RemoveParent=1", "RemoveEmptySubfolders=1"}, true, true, true, false, 0, 0},
        {{"RemoveCurrent=0", "Retry=0", "RetryCount=7", "RetryDelay=9"}, false, false, false, false, 0, 0},
        {{"Retry=1", "RetryCount=x", "RetryDelay=2"}, false, false, false, true, 0, 2},
        {{"Retry=1", "RetryCount=3", "RetryDelay=5"}, false, false, false, true, 3, 5},
    };
    for (const Case &c : cases) {
        const TDeleteSettings s = TDeleteSettings::FromValues(c.values);
        EXPECT_EQ(s.RemoveCurrent, c.current) << c.values.Text();
        EXPECT_EQ(s.RemoveParent, c.parent) << c.values.Text();
        EXPECT_EQ(s.RemoveEmptySubfolders, c.subfolders) << c.values.Text();
        EXPECT_EQ(s.Retry, c.retry) << c.values.Text();
        EXPECT_EQ(s.RetryCount, c.retryCount) << c.values.Text();
        EXPECT_EQ(s.RetryDelay, c.retryDelay) << c.values.Text();
    }
}

} // namespace
