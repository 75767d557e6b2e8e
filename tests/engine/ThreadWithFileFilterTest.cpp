/*
 * Exercises TThreadWithFileFilter through a worker that does no work: how Setup expands constants,
 * and how file records are added, found and removed. Which list the records go into depends on the
 * worker. With FileList unset and Standalone off, nothing is recorded. A job's list gets bare
 * records, while a standalone test run makes its own list and adds display values.
 */
#include "engine/FileFilter.h"
#include "engine/ThreadWithFileFilter.h"

#include "framework/values/TypedValue.h"
#include "platform/FileAttributes.h"
#include "platform/FileTimes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qv;

// An empty Execute lets the test call the setup and list methods directly.
class Worker : public TThreadWithFileFilter {
public:
    void Execute() override {}
};

TEST(ThreadWithFileFilter, SetupExpandsConstantsInTheFolderAndTheNameMaskOnly)
{
    Worker worker;
    const TStringList constants{"Dir=reports", "Ext=txt"};
    // Only the folder and FilterFilename have %const_...% expanded; FilterFileSizeFrom keeps the
    // reference as text, and the last argument ends up as DeleteSource.
    worker.Setup("/in/%const_Dir%", {"FilterFilenameEnabled=1", "FilterFilename=*.%const_Ext%",
                                     "FilterFileSizeFrom=%const_Ext%"},
                 constants, true);
    EXPECT_EQ(worker.Folder, "/in/reports");
    EXPECT_EQ(worker.Filter.Values("FilterFilename"), "*.txt");
    EXPECT_EQ(worker.Filter.Values("FilterFileSizeFrom"), "%const_Ext%");
    EXPECT_TRUE(worker.DeleteSource);
}

TEST(ThreadWithFileFilter, AJobWorkerWithoutAListAddsNothing)
{
    Worker worker;
    EXPECT_EQ(worker.AddFileRecord("/in/", "a.txt", "", 1, NullDate, 0), nullptr);
    EXPECT_EQ(worker.FileList, nullptr);
    EXPECT_FALSE(worker.RemoveFileRecord("/in/", "a.txt"));
    EXPECT_EQ(TThreadWithFileFilter::FindFileRecord(nullptr, "/in/", "a.txt"), nullptr);

    // with the job's list it adds there, without display values
    TFileList list;
    worker.FileList = &list;
    // A job list's record does not hold the size, date or attributes; only folder, name and
    // subfolder appear.
    TFileRecord *record = worker.AddFileRecord("/in/", "a.txt", "sub", 1234567, 45366.5, faArchive);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Text(), "Folder=/in/\r\nName=a.txt\r\nSubfolder=sub\r\n");
    EXPECT_EQ(TThreadWithFileFilter::FindFileRecord(&list, "/in/", "a.txt"), record);
}

TEST(ThreadWithFileFilter, ATestRunMakesItsOwnListWithDisplayValues)
{
    Worker worker;
    worker.Standalone = true;
    const TDateTime date = 45366.5;
    TFileRecord *record = worker.AddFileRecord("/in/", "a.txt", "sub", 1234567, date, faArchive | faReadOnly);
    ASSERT_NE(worker.FileList, nullptr);
    ASSERT_EQ(worker.FileList->Records(0), record);
    // The separator comes from the current format settings, so with a comma 1234567 reads
    // 1,234,567, and the test holds in any locale.
    const std::string &thousands = CurrentFormatSettings().ThousandSeparator;
    EXPECT_EQ(record->Values("FullFilename"), "/in/a.txt");
    EXPECT_EQ(record->Values("Size"), "1" + thousands + "234" + thousands + "567");
    EXPECT_EQ(record->Values("Date"), XDateTimeToStr(date));
    // There are four places, archive first and read-only last, with a dash for each flag not set;
    // attribute 0 gives four dashes.
    EXPECT_EQ(record->Values("Attributes"), "A--R");

    // unknown size, date and attributes leave their lines out
    TFileRecord *unknown = worker.AddFileRecord("/in/", "b.txt", "", -1, NullDate, -1);
    EXPECT_EQ(unknown->Text(), "Folder=/in/\r\nName=b.txt\r\nFullFilename=/in/b.txt\r\n");
    EXPECT_EQ(worker.AddFileRecord("/in/", "c.txt", "", 0, NullDate, -1)->Values("Size"), "0");

    // a second add keeps the record and its subfolder but refreshes the display
    TFileRecord *again = worker.AddFileRecord("/in/", "a.txt", "other", 5, NullDate, 0);
    EXPECT_EQ(again, record);
    EXPECT_EQ(record->Values("Subfolder"), "sub");
    EXPECT_EQ(record->Values("Size"), "5");
    EXPECT_EQ(record->Values("Attributes"), "----");
    EXPECT_EQ(worker.FileList->Count(), 3);
}

TEST(ThreadWithFileFilter, AddExistingFileTakesTheEntryFromDisk)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "Report.txt", "12345");
    // tm_year counts years after 1900 and tm_mon starts at zero, so 124 and 2 give the year and
    // month that the 45366.5 check expects; tm_isdst -1 lets mktime work out summer time.
    std::tm noon{};
    noon.tm_sec = 1;
    noon.tm_hour = 12;
    noon.tm_mday = 15;
    noon.tm_mon = 2;
    noon.tm_year = 124;
    noon.tm_isdst = -1;
    SetFileTimes((dir / "Report.txt").string(), timespec{std::mktime(&noon), 0}, std::nullopt);
    std::filesystem::create_directory(dir / "folder");
    Worker worker;
    worker.Standalone = true;
    const std::string folder = dir.path().string();

    // A missing name, a name differing only in letter case and a folder all return nullptr, and no
    // list is created, even in a standalone run.
    EXPECT_EQ(worker.AddExistingFile(folder, "missing.txt"), nullptr);
    EXPECT_EQ(worker.AddExistingFile(folder, "report.txt"), nullptr); // names are exact
    EXPECT_EQ(worker.AddExistingFile(folder, "folder"), nullptr);
    EXPECT_EQ(worker.FileList, nullptr);

    TFileRecord *record = worker.AddExistingFile(folder, "Report.txt");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Values("Folder"), folder + "/");
    EXPECT_EQ(record->Values("Size"), "5");
    EXPECT_EQ(record->Values("Date"), XDateTimeToStr(45366.5)); // 15 March 2024, 12:00:01 in steps of two seconds
    EXPECT_EQ(record->Values("Subfolder"), "");
}

TEST(ThreadWithFileFilter, NewFilesAndRemoval)
{
    Worker worker;
    TFileList list;
    worker.FileList = &list;
    TFileList newFiles;
    // The full path is split into its folder, with a trailing slash, and its name; new files go
    // into the list passed in, not into FileList.
    worker.AddNewFilePath("/out/sub/a.txt", "sub", &newFiles);
    worker.AddNewFile("/out", "b.txt", "", &newFiles);
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(newFiles.Count(), 2);
    EXPECT_EQ(newFiles.Records(0)->Text(), "Folder=/out/sub/\r\nName=a.txt\r\nSubfolder=sub\r\n");
    EXPECT_EQ(newFiles.Records(1)->Values("Folder"), "/out/");

    worker.AddFileRecord("/in/", "a.txt", "", 0, NullDate, 0);
    EXPECT_FALSE(worker.RemoveFileRecord("/out/sub", "a.txt")); // only FileList is searched
    // The folder matches without its trailing slash, and the removed slot then reads as nullptr.
    EXPECT_TRUE(worker.RemoveFileRecord("/in", "a.txt"));
    EXPECT_EQ(list.Records(0), nullptr);
}

} // namespace
