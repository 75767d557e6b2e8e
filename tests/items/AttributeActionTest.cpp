/*
 * Tests an action that changes file attributes across listed files. Each stored value sets, clears
 * or keeps one attribute bit. A failed write is logged and the walk goes on, and a test run
 * records the old and new attributes of each file. A fixture makes files with the given attributes
 * and lists them, and JobItemRun drives the worker over that list. Its view collects the log lines
 * and its job flags minor errors.
 */
#include "items/actions/AttributeAction.h"

#include "ItemTestSupport.h"
#include "engine/FileFilter.h"
#include "platform/FileAttributes.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using AttributeRun = JobItemRun<TAttributeActionThread>;

// Builds the stored values of the attribute action, Type=4, in the order archive, system, hidden,
// read-only. In the cases below, "1" sets a bit, "0" clears it and "-1" keeps it.
TStringList attributeValues(const std::string &archive, const std::string &system, const std::string &hidden,
                            const std::string &readOnly)
{
    return {"Type=4", "AttributeArchive=" + archive, "AttributeSystem=" + system, "AttributeHidden=" + hidden,
            "AttributeReadonly=" + readOnly};
}

class AttributeActionTest : public ::testing::Test {
protected:
    // A file with the given attributes, listed in files.
    std::string listedFile(const std::string &name, int attributes, TFileList &files)
    {
        // The list gets the folder with a trailing slash plus the name, so the paths in log lines
        // match the returned path exactly.
        const std::string path = dir / name;
        qvtest::writeFile(path, "x");
        SetFileAttributes(path, attributes);
        files.Add(dir.path().string() + "/", name, "");
        return path;
    }

    qvtest::TempDir dir;
    TFileList list;
};

TEST_F(AttributeActionTest, EachValueSetsClearsOrKeepsItsBit)
{
    constexpr int all = faArchive | faSysFile | faHidden | faReadOnly;
    struct Case {
        int start;
        TStringList values;
        int result;
    };
    // Worked example from the seventh case: Archive|Hidden with archive "0", system "1", hidden
    // "-1" and read-only "-1" clears Archive, sets System and keeps Hidden, giving System|Hidden.
    const Case cases[] = {
        {0, attributeValues("1", "1", "1", "1"), all},
        {all, attributeValues("1", "1", "1", "1"), all},
        {0, attributeValues("0", "0", "0", "0"), 0},
        {all, attributeValues("0", "0", "0", "0"), 0},
        {0, attributeValues("-1", "-1", "-1", "-1"), 0},
        {all, attributeValues("-1", "-1", "-1", "-1"), all},
        {faArchive | faHidden, attributeValues("0", "1", "-1", "-1"), faSysFile | faHidden},
        {faSysFile | faReadOnly, attributeValues("-1", "-1", "1", "0"), faSysFile | faHidden},
        {faReadOnly, attributeValues("1", "0", "0", "-1"), faArchive | faReadOnly},
        // Not stored at all: kept; any other text: set.
        {faSysFile, {"Type=4", "AttributeHidden=yes"}, faSysFile | faHidden},
    };
    for (const Case &c : cases) {
        // The case's index in the array gives every case its own file in the shared folder.
        const std::string name = "case" + std::to_string(&c - cases) + ".txt";
        SCOPED_TRACE(name + " from " + AttributesToText(c.start) + " with " + c.values.Text());
        TFileList files;
        const std::string path = listedFile(name, c.start, files);
        AttributeRun run(files, c.values);
        run.worker.Execute();
        EXPECT_EQ(run.view.lineTexts(), Lines{"Changed attributes of " + path});
        EXPECT_EQ(AttributesToText(GetFileAttributes(path)), AttributesToText(c.result));
        // A successful change must not flag a minor error, even when no bit actually changes.
        EXPECT_FALSE(run.job.minorError);
    }
}

TEST_F(AttributeActionTest, ClearingReadOnlyMakesTheFileWritable)
{
    const std::string path = listedFile("ro.txt", faReadOnly, list);
    AttributeRun run(list, attributeValues("-1", "-1", "-1", "0"));
    run.worker.Execute();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Clearing faReadOnly must also give the owner write permission in the file mode, not just a
    // stored flag.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

// Hidden also reads as set for a name starting with ".", whatever is stored.
TEST_F(AttributeActionTest, ADotNameStillReadsHiddenAfterHiddenIsCleared)
{
    const std::string path = listedFile(".profile", faHidden | faSysFile, list);
    AttributeRun run(list, attributeValues("-1", "0", "0", "-1"));
    run.worker.Execute();
    EXPECT_EQ(run.view.lineTexts(), Lines{"Changed attributes of " + path});
    // GetFileAttributes still reports Hidden from the leading dot, while StoredAttributes shows
    // that both stored bits were cleared.
    EXPECT_EQ(GetFileAttributes(path), faHidden);
    EXPECT_EQ(StoredAttributes(path.c_str()), 0);
}

TEST_F(AttributeActionTest, AFailureIsLoggedAndTheWalkGoesOn)
{
    const std::string first = listedFile("a.txt", faArchive, list);
    const std::string second = listedFile("b.txt", faArchive, list);
    AttributeRun run(list, attributeValues("-1", "1", "-1", "-1"));
    {
        // A file system without user extended attributes.
        ScopedFileFault noXattrs(FileFault::WriteAttributes, ENOTSUP);
        // Execute runs inside the fault's scope, so every attribute write fails with ENOTSUP. The
        // fault ends before the checks.
        run.worker.Execute();
    }
    EXPECT_EQ(run.view.lineTexts(), (Lines{"Failed to change attributes of " + first + " Operation not supported",
                                           "Failed to change attributes of " + second + " Operation not supported"}));
    // The first file keeps its attributes, and both files have a failure line, so one failure does
    // not stop the walk.
    EXPECT_EQ(GetFileAttributes(first), faArchive);
    EXPECT_TRUE(run.job.minorError);
}

TEST_F(AttributeActionTest, ATestRunShowsTheNewAttributes)
{
    qvtest::writeFile(dir / "a.txt", "x");
    SetFileAttributes(dir / "a.txt", faArchive | faSysFile);
    TestItemRun<TAttributeActionThread> run;
    // The fifth argument is the action type 4, and the last lists the values in the order archive,
    // system, hidden, read-only.
    run.worker.Setup(dir.path().string(), {}, {}, false, 4, false, false, false, {"0", "-1", "1", "1"});
    run.worker.Execute();
    ASSERT_NE(run.worker.FileList, nullptr);
    ASSERT_EQ(run.worker.FileList->Count(), 1);
    const TFileRecord &record = *run.worker.FileList->Records(0);
    EXPECT_EQ(record.Values("Attributes"), "AS--");
    // Worked example: AS-- with archive "0", system "-1", hidden "1" and read-only "1" becomes
    // -SHR. The record keeps both texts and ExecutionResult 1, and the file on disk changes as
    // well.
    EXPECT_EQ(record.Values("NewAttributes"), "-SHR");
    EXPECT_EQ(record.Values("ExecutionResult"), "1");
    EXPECT_EQ(AttributesToText(GetFileAttributes(dir / "a.txt")), "-SHR");
}

} // namespace
