/*
 * Tests the single-file source worker, run through JobItemRun from stored item values. They check
 * the one record it adds to the file list, the line it logs, and how a missing file shows up. In a
 * job run it is a thrown Exception, and in a test run (attach with true) it is a failed step row
 * with the run still finished.
 */
#include "items/sources/FileSource.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace itemtest;

using FileSourceRun = JobItemRun<TFileSourceThread>;

// Both forms of the folder must give a Folder value with exactly one trailing slash, e.g. "/tmp/x"
// and "/tmp/x/" both give "Folder=/tmp/x/".
TEST(FileSource, AddsTheFileWithOrWithoutATrailingSlashOnItsFolder)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "abc");
    const std::string folder = dir.path().string();
    for (const std::string &path : {folder, folder + "/"}) {
        TFileList list;
        FileSourceRun run(list, {"Type=0", "Path=" + path, "Filename=a.txt"});
        run.worker.Execute();
        ASSERT_EQ(list.Count(), 1);
        // The record's text is its values as Key=Value lines, each ended by "\r\n".
        EXPECT_EQ(list.Records(0)->Text(), "Folder=" + folder + "/\r\nName=a.txt\r\n");
        EXPECT_EQ(run.view.lines, (std::vector<std::pair<int, std::string>>{{1, "Using " + folder + "/a.txt"}}));
        EXPECT_EQ(run.worker.ItemType, 0);
    }
}

// "%const_Root%" in Path is replaced by the Root constant before the file is looked up.
TEST(FileSource, ExpandsConstantsInThePathAndListsAFileOnce)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "abc");
    TFileList list;
    const TStringList item = {"Type=0", "Path=%const_Root%/in", "Filename=a.txt"};
    const TStringList constants = {"Root=" + dir.path().string()};
    FileSourceRun(list, item, constants).worker.Execute();
    // A second run into the same list adds nothing, because the file is already listed, so the
    // count stays at one.
    FileSourceRun(list, item, constants).worker.Execute();
    EXPECT_EQ(list.Count(), 1);
}

// Its filter values are loaded but never tested, so even broken ones pass.
TEST(FileSource, NeverTestsItsFilter)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "abc");
    TFileList list;
    FileSourceRun run(list, {"Type=0", "Path=" + dir.path().string(), "Filename=a.txt", "FilterFilenameEnabled=1",
                             "FilterFilename=*.log", "FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=x"});
    run.worker.Execute();
    EXPECT_EQ(list.Count(), 1);
}

TEST(FileSource, AMissingFileOrAFolderEndsTheJobsRun)
{
    qvtest::TempDir dir;
    const std::string folder = dir.path().string();
    struct Case {
        std::string filename, reported;
    };
    // An empty filename leaves only the folder, which is reported with its trailing slash and
    // counts as a missing file.
    for (const Case &c : {Case{"gone.txt", folder + "/gone.txt"}, Case{"", folder + "/"}}) {
        TFileList list;
        FileSourceRun run(list, {"Type=0", "Path=" + folder, "Filename=" + c.filename});
        try {
            run.worker.Execute();
            FAIL() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), "File doesn't exist " + c.reported);
        }
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(FileSource, ATestRunShowsTheFailureOnItsRow)
{
    qvtest::TempDir dir;
    RecordingView view;
    // No job is given, and the error is shown rather than thrown: one line, step 0 failed with the
    // error as its text, and the view marked finished.
    TFileSourceThread worker(nullptr);
    attach(worker, view, true);
    worker.Setup(dir.path().string(), {}, {}, false, 0, "gone.txt");
    worker.Execute();
    const std::string error = "File doesn't exist " + dir.path().string() + "/gone.txt";
    EXPECT_EQ(view.lines, (std::vector<std::pair<int, std::string>>{{2, error}}));
    EXPECT_EQ(view.states, (std::map<int, int>{{0, StepFailed}}));
    EXPECT_EQ(view.texts[0], error);
    EXPECT_TRUE(view.finished);
}

} // namespace
