// Jobs with folder and file sources and copy, move and rename actions, run as
// cron runs them, checked through their log, the files and the record.
#include "QuorvixRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using qv::TStringList;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string JobA = "FOLDERJOBAAAAAAA";
// JobB and JobC are used only as the minor and major follow-up jobs in the error tests, and
// whether each one wrote a log shows which branch the run took.
const std::string JobB = "FOLDERJOBBBBBBBB";
const std::string JobC = "FOLDERJOBCCCCCCC";

// In/a.txt, In/skip.log and In/sub/b.txt.
class FolderCopyJob : public ::testing::Test {
protected:
    FolderCopyJob()
    {
        qvtest::writeFile(dir / "In/a.txt", "a");
        qvtest::writeFile(dir / "In/skip.log", "log");
        qvtest::writeFile(dir / "In/sub/b.txt", "b");
    }

    // The folder source over In with "*.txt", subfolders and their structure.
    TStringList folderSource() const
    {
        // KeepRootFolder=1 keeps In as a folder under the target, so In/a.txt lands at
        // Out/In/a.txt, and KeepFolderStructure=1 keeps sub below that.
        return {"Type=1", "Path=" + in, "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=1",
                "FilterFilenameEnabled=1", "FilterFilename=*.txt"};
    }

    // dir must be declared before in and out, because members are initialised in declaration order
    // and both of them read dir.
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    const std::string out = (dir / "Out").string();
};

TEST_F(FolderCopyJob, AFolderSourceWithACopyAction)
{
    qvtest::storeJob(JobA, {"Name=Copy"}, {folderSource()}, {TStringList{"Type=0", "Path=" + out + "/"}});
    qvtest::runJob(JobA);
    // The whole source runs before the action starts: In is scanned before sub, and the filtered
    // .log file is logged as dismissed. The trailing empty string is the end of the last log line.
    EXPECT_EQ(logLines(JobA), (Lines{
                                  "+ + + Job started + + +",
                                  "+ + Folder source started + +",
                                  "Scanning " + in,
                                  "Using " + in + "/a.txt",
                                  "Dismissed " + in + "/skip.log",
                                  "Scanning " + in + "/sub",
                                  "Using " + in + "/sub/b.txt",
                                  "- - Folder source completed - -",
                                  "+ + Copy action started + +",
                                  "Copied " + in + "/a.txt to " + out + "/In/a.txt",
                                  "Copied " + in + "/sub/b.txt to " + out + "/In/sub/b.txt",
                                  "- - Copy action completed - -",
                                  "- - - Job completed - - -",
                                  "",
                              }));
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/a.txt"), "a");
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/sub/b.txt"), "b");
    // skip.log never reaches Out, and a copy leaves its source file in place.
    EXPECT_FALSE(fs::exists(dir / "Out/In/skip.log"));
    EXPECT_TRUE(fs::exists(dir / "In/a.txt"));
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");
}

TEST_F(FolderCopyJob, MoveThenRenameSeesTheMovedFiles)
{
    qvtest::storeJob(JobA, {"Name=Move and rename"}, {folderSource()},
                     {TStringList{"Type=1", "Path=" + out}, TStringList{"Type=2", "Path=*.bak"}});
    qvtest::runJob(JobA);
    const Lines log = logLines(JobA);
    // Drops the first eight lines (job start, source start, two Scanning lines, two Using lines,
    // one Dismissed line, source end) and the last two (job end and the empty string).
    const Lines actions(log.begin() + 8, log.end() - 2);
    // The rename acts on the Out/In paths, so it works on where the move put the files; "*.bak"
    // replaces each file's extension.
    EXPECT_EQ(actions, (Lines{
                           "+ + Move action started + +",
                           "Moved " + in + "/a.txt to " + out + "/In/",
                           "Moved " + in + "/sub/b.txt to " + out + "/In/sub/",
                           "- - Move action completed - -",
                           "+ + Rename action started + +",
                           "Renamed " + out + "/In/a.txt to a.bak",
                           "Renamed " + out + "/In/sub/b.txt to b.bak",
                           "- - Rename action completed - -",
                       }));
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/sub/b.bak"), "b");
    EXPECT_FALSE(fs::exists(dir / "In/a.txt"));
    // skip.log was never matched by the filter, so the move leaves it behind.
    EXPECT_TRUE(fs::exists(dir / "In/skip.log"));
}

// A file that fails is a minor error: the run succeeds and takes the minor branch.
TEST_F(FolderCopyJob, AFailedCopyIsAMinorError)
{
    // A file already at the destination with Overwrite=0 makes the copy of a.txt fail with "File
    // exists", while b.txt is still copied.
    qvtest::writeFile(dir / "Out/In/a.txt", "old");
    qvtest::storeJob(JobA,
                     {"Name=Minor", "ExecuteMajor=1", "ExecuteMajorJob=" + JobC, "ExecuteMinor=1",
                      "ExecuteMinorJob=" + JobB},
                     {folderSource()}, {TStringList{"Type=0", "Path=" + out, "Overwrite=0"}});
    qvtest::storeJob(JobB, {"Name=B"});
    qvtest::storeJob(JobC, {"Name=C"});
    qvtest::runJob(JobA, 2);
    const Lines log = logLines(JobA);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "ERROR! Failed to copy " + in + "/a.txt to " + out + "/In/a.txt File exists"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Copied " + in + "/sub/b.txt to " + out + "/In/sub/b.txt"),
              log.end());
    EXPECT_EQ(qvtest::readFile(dir / "Out/In/a.txt"), "old");
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");
    // Only the minor follow-up job ran, so only JobB has a log.
    EXPECT_FALSE(logLines(JobB).empty());
    EXPECT_TRUE(logLines(JobC).empty());
}

// A file source naming a missing file ends the run before any action.
TEST_F(FolderCopyJob, AMissingFileIsAMajorError)
{
    // The second source fails, so the folder source and the copy action never run and Out is never
    // created.
    qvtest::storeJob(JobA,
                     {"Name=Major", "ExecuteMajor=1", "ExecuteMajorJob=" + JobC, "ExecuteMinor=1",
                      "ExecuteMinorJob=" + JobB},
                     {TStringList{"Type=0", "Path=" + in, "Filename=a.txt"},
                      TStringList{"Type=0", "Path=" + in, "Filename=missing.txt"}, folderSource()},
                     {TStringList{"Type=0", "Path=" + out}});
    qvtest::storeJob(JobB, {"Name=B"});
    qvtest::storeJob(JobC, {"Name=C"});
    qvtest::runJob(JobA, 1);
    const std::string error = "File doesn't exist " + in + "/missing.txt";
    EXPECT_EQ(logLines(JobA), (Lines{
                                  "+ + + Job started + + +",
                                  "+ + File source started + +",
                                  "Using " + in + "/a.txt",
                                  "- - File source completed - -",
                                  "+ + File source started + +",
                                  "ERROR! " + error,
                                  "- - - Job completed - - -",
                                  "",
                              }));
    // On a major error the record holds the error text instead of "Success".
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), error);
    EXPECT_FALSE(fs::exists(dir / "Out"));
    EXPECT_TRUE(logLines(JobB).empty());
    EXPECT_FALSE(logLines(JobC).empty());
}

} // namespace
