/*
 * Checks the zip action: a job run adds every listed file to one archive named by the Path
 * setting, logs each addition and the save, and appends the archive to the file list. The fixture
 * writes In/a.txt and In/sub/b.txt and lists them, b.txt with subfolder sub. Tests read archives
 * back through Contents and also check the log, the list and the folder tree. A failing job run
 * throws Exception, while a test run set up by Setup logs the error and marks its steps.
 * ScopedFileFault and Terminate from the line callback drive the failure cases.
 */
#include "items/actions/ZipAction.h"

#include "ItemTestSupport.h"
#include "framework/zip/ZipFile.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/FileTimes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using ActionRun = JobItemRun<TZipActionThread>;

// 2024-01-15 10:30:44 as a file time and as the DOS date of an entry.
constexpr std::time_t Jan15_2024_103044 = 1705314644;

// Entry names and contents of an archive file.
std::map<std::string, std::string> Contents(const fs::path &archive)
{
    // EXPECT rather than ASSERT because the function returns a value. An archive that does not
    // load gives whatever entries were read, and a repeated name keeps its last data.
    TZipFile zip;
    EXPECT_TRUE(zip.LoadFromFile(archive.string()));
    std::map<std::string, std::string> contents;
    for (int i = 0; i < zip.Count(); ++i)
        contents[zip.Entry(i).Name] = zip.GetData(i);
    return contents;
}

class ZipActionTest : public ::testing::Test {
protected:
    ZipActionTest()
    {
        qvtest::writeFile(in / "a.txt", "text a");
        qvtest::writeFile(in / "sub/b.txt", "text b");
        list.Add(inPath, "a.txt", "");
        list.Add(inPath + "sub/", "b.txt", "sub");
    }

    qvtest::TempDir dir;
    const fs::path in = dir / "In";
    const std::string inPath = in.string() + "/";
    const std::string zipPath = (dir / "out.zip").string();
    TFileList list;
};

TEST_F(ZipActionTest, AJobRunAddsTheListedFilesAndListsTheArchive)
{
    // Only a.txt gets the fixed modification time. Its entry is compared with PackDosDate of the
    // local time, because DOS dates hold no zone.
    SetFileTimes(inPath + "a.txt", timespec{Jan15_2024_103044, 0}, std::nullopt);
    // The constant gives a path without an extension, and the action saves to out.zip.
    ActionRun run(list, {"Type=6", "Path=%const_Name%"}, {"Name=" + (dir / "out").string()});
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), (Lines{"Added " + inPath + "a.txt to archive",
                                           "Added " + inPath + "sub/b.txt to archive", "Saved archive " + zipPath}));
    EXPECT_EQ(Contents(zipPath), (std::map<std::string, std::string>{{"a.txt", "text a"}, {"sub/b.txt", "text b"}}));
    TZipFile zip;
    zip.LoadFromFile(zipPath);
    std::tm local{};
    localtime_r(&Jan15_2024_103044, &local);
    EXPECT_EQ(zip.Entry(0).DosDateTime(), static_cast<uint32_t>(PackDosDate(local)));
    // A plain file is stored with only the archive bit, 0x20.
    EXPECT_EQ(zip.Entry(0).ExternalAttributes(), 0x20u);
    ASSERT_EQ(list.Count(), 3);
    // The archive joins the list as the third record, with no subfolder.
    EXPECT_EQ(list.Records(2)->Values("Folder") + list.Records(2)->Values("Name"), zipPath);
    EXPECT_EQ(list.Records(2)->Values("Subfolder"), "");
    EXPECT_FALSE(run.job.minorError);
}

TEST_F(ZipActionTest, TheArchiveNameGetsTheZipExtensionWhenItHasNoneOfTwoLetters)
{
    // ".zip" is added to "backup" and "backup.", with no doubled dot. "backup.z" and "backup.tgz"
    // keep their extensions. A dot in a folder name, as in v1.d, does not count.
    const struct {
        const char *path, *name;
    } cases[] = {
        {"backup", "backup.zip"}, {"backup.", "backup.zip"}, {"backup.z", "backup.z"},
        {"backup.tgz", "backup.tgz"}, {"v1.d/backup", "v1.d/backup.zip"},
    };
    for (const auto &c : cases) {
        TFileList empty;
        ActionRun run(empty, {"Type=6", "Path=" + (dir / c.path).string()});
        // ZipName is fixed when the action is built, so no Execute is needed.
        EXPECT_EQ(run.worker.ZipName, (dir / c.name).string()) << c.path;
    }
}

TEST_F(ZipActionTest, EntryNamesAreCaseSensitiveAndALaterFileReplacesAnEarlierOne)
{
    qvtest::writeFile(dir / "Other/a.txt", "other a");
    qvtest::writeFile(dir / "Other/A.txt", "capital a");
    // Other/a.txt comes after the fixture's a.txt and replaces its entry. A.txt becomes an entry
    // of its own.
    list.Add((dir / "Other/").string(), "a.txt", "");
    list.Add((dir / "Other/").string(), "A.txt", "");
    ActionRun run(list, {"Type=6", "Path=" + zipPath});
    run.worker.Execute();
    EXPECT_EQ(Contents(zipPath), (std::map<std::string, std::string>{
                                     {"a.txt", "other a"}, {"A.txt", "capital a"}, {"sub/b.txt", "text b"}}));
}

TEST_F(ZipActionTest, AppendKeepsTheArchiveAndWithoutItTheFileIsOverwritten)
{
    for (const char *append : {"1", "0"}) {
        SCOPED_TRACE(append);
        // Each round writes the old archive again, since the round before changed it.
        TZipFile old;
        old.SetData(old.AddFile("kept.txt", 0x20), "kept");
        old.SetData(old.AddFile("a.txt", 0x20), "old a");
        old.SaveToFile(zipPath);
        TFileList files;
        files.Add(inPath, "a.txt", "");
        ActionRun run(files, {"Type=6", "Path=" + zipPath, std::string("Append=") + append});
        run.worker.Execute();
        if (append == std::string("1")) {
            // With Append=1, kept.txt survives and a.txt is replaced by the listed file.
            EXPECT_EQ(Contents(zipPath),
                      (std::map<std::string, std::string>{{"kept.txt", "kept"}, {"a.txt", "text a"}}));
        } else {
            EXPECT_EQ(Contents(zipPath), (std::map<std::string, std::string>{{"a.txt", "text a"}}));
        }
    }
}

// An archive whose new content cannot be written or flushed whole keeps its
// old content and leaves no other file, in a job and in a test run.
TEST_F(ZipActionTest, AnArchiveThatCannotBeWrittenWholeStaysAsItWas)
{
    TZipFile old;
    old.SetData(old.AddFile("kept.txt", 0x20), "kept");
    old.SaveToFile(zipPath);
    const std::string before = qvtest::readFile(zipPath);
    // Every fault in ContentFaults, in both append modes, in a job run and in a test run.
    for (const auto &f : ContentFaults)
        for (const char *append : {"1", "0"})
            for (const bool testRun : {false, true}) {
                SCOPED_TRACE(SystemErrorText(f.error) + ", append " + append + (testRun ? ", test run" : ", job"));
                // Restored before each case, even though a correct run leaves it unchanged.
                qvtest::writeFile(zipPath, before);
                const ScopedFileFault fault(f.fault, f.error);
                if (testRun) {
                    TestItemRun<TZipActionThread> test;
                    // 6 matches "Type=6" of the job runs. The append flag comes from the loop.
                    test.worker.Setup(in.string(), {}, {}, false, 6, true, true, false, append == std::string("1"),
                                      zipPath);
                    test.worker.Execute();
                    ASSERT_FALSE(test.view.lines.empty());
                    EXPECT_EQ(test.view.lines.back(),
                              (std::pair<int, std::string>{LogError, "Failed to save archive " + zipPath + " " +
                                                                         FileErrorText(f.error, "Cannot write", zipPath)}));
                } else {
                    ActionRun run(list, {"Type=6", "Path=" + zipPath, std::string("Append=") + append});
                    EXPECT_THROW(run.worker.Execute(), Exception);
                }
                EXPECT_TRUE(qvtest::readFile(zipPath) == before);
                // Only the inputs and the old archive remain, so no temporary file is left.
                EXPECT_EQ(qvtest::fileTree(dir.path()),
                          (std::map<std::string, std::string>{
                              {"In/a.txt", "text a"}, {"In/sub/b.txt", "text b"}, {"out.zip", before}}));
            }
}

// A file that is no archive is left as it is, byte for byte, and the action fails.
TEST_F(ZipActionTest, AppendingToAFileThatIsNoArchiveFailsAndLeavesIt)
{
    const std::string text = "not an archive\n";
    qvtest::writeFile(zipPath, text);
    // Checked with listed files and with an empty list: the archive is read before anything is
    // added.
    for (bool emptyList : {false, true}) {
        SCOPED_TRACE(emptyList);
        TFileList empty;
        ActionRun run(emptyList ? empty : list, {"Type=6", "Path=" + zipPath, "Append=1"});
        try {
            run.worker.Execute();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Not a valid zip file");
        }
        EXPECT_EQ(qvtest::readFile(zipPath), text);
    }
    // dir holds only In and out.zip.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary file";
}

TEST_F(ZipActionTest, AnEmptyListStillWritesAnEmptyArchive)
{
    TFileList empty;
    // An empty list is no reason to skip saving.
    ActionRun run(empty, {"Type=6", "Path=" + zipPath});
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(zipPath).size(), 22u); // the end record alone
    EXPECT_EQ(run.view.lineTexts(), Lines{"Saved archive " + zipPath});
}

// A test run logs the failure and shows it on its third step; a job run fails.
TEST_F(ZipActionTest, ASaveThatFailsWritesNothing)
{
    // The folder missing is never created, so the save must fail.
    const std::string missing = (dir / "missing/out.zip").string();
    TestItemRun<TZipActionThread> test;
    TZipActionThread &worker = test.worker;
    const RecordingView &view = test.view;
    worker.Setup(in.string(), {}, {}, false, 6, true, true, false, false, missing);
    worker.Execute();
    ASSERT_FALSE(view.lines.empty());
    EXPECT_EQ(view.lines.back().first, LogError);
    EXPECT_TRUE(view.lines.back().second.starts_with("Failed to save archive " + missing + " "))
        << view.lines.back().second;
    // Steps 0 and 1 succeed. The save on step 2 fails and shows a text.
    EXPECT_EQ(view.states, (std::map<int, int>{{0, StepDone}, {1, StepDone}, {2, StepFailed}}));
    EXPECT_FALSE(view.texts.at(2).empty());
    // The failed test run still records the archive name, and ExecutionResult "1".
    EXPECT_EQ(worker.FileList->Records(0)->Values("ZipFile"), missing);
    EXPECT_EQ(worker.FileList->Records(0)->Values("ExecutionResult"), "1");

    ActionRun run(list, {"Type=6", "Path=" + missing});
    EXPECT_THROW(run.worker.Execute(), Exception);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // A failed job run adds no archive record to the list.
    EXPECT_EQ(list.Count(), 2);
}

// Files logged as added by an action that then ends without saving the
// archive are in no archive: the log says so before the error.
TEST_F(ZipActionTest, AnAbortedActionSaysTheArchiveWasNotSaved)
{
    ActionRun run(list, {"Type=6", "Path=" + zipPath});
    // Terminate is called after the first "Added" line, so b.txt is never reached and no archive
    // is written.
    run.view.onLine = [&](const std::string &line) {
        if (line.starts_with("Added "))
            run.worker.Terminate();
    };
    EXPECT_EQ(executeError(run.worker), "Aborted");
    EXPECT_EQ(run.view.lineTexts(),
              (Lines{"Added " + inPath + "a.txt to archive", "The archive " + zipPath + " was not saved"}));
    EXPECT_FALSE(fs::exists(zipPath));
}

TEST_F(ZipActionTest, AFailedActionLeavesTheOldArchiveAndSkipsTheSaveStep)
{
    // The old file is no archive, and this test run appends to it. Steps 0 and 1 fail, so the save
    // step is skipped.
    qvtest::writeFile(zipPath, "old archive");
    TestItemRun<TZipActionThread> test;
    test.worker.Setup(in.string(), {}, {}, false, 6, true, true, false, true, zipPath);
    test.worker.Execute();
    EXPECT_EQ(test.view.states, (std::map<int, int>{{0, StepFailed}, {1, StepFailed}, {2, StepSkipped}}));
    EXPECT_EQ(qvtest::readFile(zipPath), "old archive");
}

// Large files are compressed in pieces on several cores; the entry must be
// one stream that any tool reads back.
TEST_F(ZipActionTest, LargeAndEmptyFilesRoundTrip)
{
    std::string large;
    // More than 3 MiB of text (3 * 1024 * 1024 + 12345 = 3157728 bytes), with numbers from i *
    // 7919 % 100003 so that the lines differ.
    for (int i = 0; large.size() < 3 * 1024 * 1024 + 12345; ++i)
        large += "line " + std::to_string(i * 7919 % 100003) + " of a large file\n";
    qvtest::writeFile(in / "large.txt", large);
    qvtest::writeFile(in / "empty", "");
    TFileList files;
    files.Add(inPath, "large.txt", "");
    // A zero-length file goes with it, to check an entry with no data.
    files.Add(inPath, "empty", "");
    ActionRun run(files, {"Type=6", "Path=" + zipPath});
    run.worker.Execute();
    EXPECT_EQ(Contents(zipPath), (std::map<std::string, std::string>{{"large.txt", large}, {"empty", ""}}));
    // unzip -tqq tests every entry and returns 0 only when all of them check out.
    EXPECT_EQ(std::system(("unzip -tqq '" + zipPath + "'").c_str()), 0);
}

} // namespace
