#include "engine/ThreadWithFileFilter.h"

#include "platform/Exception.h"
#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;

class LinesView : public TXProgressView {
public:
    std::vector<std::pair<int, std::string>> lines;
    std::map<int, std::string> texts;

    void AddLog(TLogLevel level, const std::string &text) override { lines.emplace_back(level, text); }
    void AddBlankLine() override {}
    void ClearLog() override {}
    void SetStepState(int, TStepState) override {}
    void SetStepText(int step, const std::string &text) override { texts[step] = text; }
    void Finished() override {}
    // Applied as they come: the tests read the view right after the calls.
    void ReportsWaiting() override { DrainReports(); }
};

class ScanWorker : public TThreadWithFileFilter {
public:
    explicit ScanWorker(const TStringList &filter)
    {
        Filter = filter;
        Reporting.Form = &view;
    }
    void Execute() override {}

    LinesView view;
};

// Folder and Name of every record, with its Subfolder when it has one.
std::vector<std::string> listed(const TFileList *list)
{
    std::vector<std::string> result;
    for (int i = 0; list && i < list->Count(); ++i)
        if (const TFileRecord *r = list->Records(i))
            result.push_back(r->Values("Folder") + r->Values("Name") + " [" + r->Values("Subfolder") + "]");
    return result;
}

TEST(MatchesAnyMask, MasksAndExpressions)
{
    struct Case {
        std::vector<std::string> masks;
        std::string text;
        bool caseSensitive, isRegex, expected;
    };
    const Case cases[] = {
        {{}, "/a", false, false, false},
        {{"/x", "*/B"}, "/data/in/A/B", false, false, true},
        {{"*/B"}, "/data/in/A/b", false, false, true},
        {{"*/B"}, "/data/in/A/b", true, false, false},
        {{"B"}, "/data/in/A/B", false, false, false},
        {{"B"}, "/data/in/A/B", false, true, true},
        // A folder name may end in a line break: a mask fits the very end only.
        {{"*/B"}, "/data/in/A/B\n", false, false, false},
        // An empty line matches only an empty text as a mask, anything as an expression.
        {{""}, "/data", false, false, false},
        {{""}, "", false, false, true},
        {{"", "zzz"}, "/data", false, true, true},
    };
    for (const Case &c : cases) {
        TStringList masks;
        for (const std::string &m : c.masks)
            masks.Add(m);
        EXPECT_EQ(TThreadWithFileFilter::MatchesAnyMask(c.text, masks, c.caseSensitive, c.isRegex), c.expected)
            << c.text << " regex=" << c.isRegex;
    }
}

TEST(ForceItemFolder, CreatesParentsAndNamesTheFolderOnFailure)
{
    qvtest::TempDir dir;
    ScanWorker worker({});
    worker.Folder = (dir / "a/b/c").string();
    worker.ForceItemFolder();
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));

    qvtest::writeFile(dir / "file", "x");
    worker.Folder = (dir / "file/sub").string();
    try {
        worker.ForceItemFolder();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "Folder couldn't be created " + worker.Folder);
    }
}

TEST(ScanFolder, AddsMatchingFilesLogsEachAndCountsThemAll)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "b.txt", "bb");
    qvtest::writeFile(dir / "a.txt", "a");
    qvtest::writeFile(dir / "c.log", "c");
    qvtest::writeFile(dir / ".hidden.txt", "h");
    qvtest::writeFile(dir / "sub/d.txt", "d");
    TFileList list;
    ScanWorker worker({"FilterFilenameEnabled=1", "FilterFilename=*.txt"});
    worker.FileList = &list;
    const std::string folder = dir.path().string();

    EXPECT_EQ(worker.ScanFolder(folder, true, true, true, "In/X"), 3);

    const std::string path = folder + "/";
    EXPECT_EQ(listed(&list), (std::vector<std::string>{path + ".hidden.txt [In/X]", path + "a.txt [In/X]",
                                                        path + "b.txt [In/X]"}));
    const std::vector<std::pair<int, std::string>> expected = {{1, "Using " + path + ".hidden.txt"},
                                                               {1, "Using " + path + "a.txt"},
                                                               {1, "Using " + path + "b.txt"},
                                                               {-1, "Dismissed " + path + "c.log"}};
    EXPECT_EQ(worker.view.lines, expected);
    EXPECT_EQ(worker.FileCount, 4); // the folder "sub" is no file
    EXPECT_EQ(worker.view.texts[2], "4");
}

// An entry that cannot be read (here a link that leads round in a loop) is an
// error line of its own; the rest of the folder still counts.
TEST(ScanFolder, AnEntryThatCannotBeReadIsAnErrorLine)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "a");
    fs::create_symlink("loop", dir / "loop");
    TFileList list;
    ScanWorker worker({});
    worker.FileList = &list;
    EXPECT_EQ(worker.ScanFolder(dir.path().string(), true, true, true, ""), 1);
    const std::string path = dir.path().string() + "/";
    const std::vector<std::pair<int, std::string>> expected = {
        {2, "Cannot read \"" + path + "loop\": Too many levels of symbolic links"}, {1, "Using " + path + "a.txt"}};
    EXPECT_EQ(worker.view.lines, expected);
}

TEST(ScanFolder, AFolderWithOnlySubfoldersAddsAndLogsNothing)
{
    qvtest::TempDir dir;
    fs::create_directories(dir / "x/y");
    TFileList list;
    ScanWorker worker({});
    worker.FileList = &list;
    EXPECT_EQ(worker.ScanFolder(dir.path().string(), true, true, true, ""), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(worker.view.lines.empty());
    EXPECT_EQ(worker.FileCount, 0);
}

// A job's listing reads only what its filter tests; each stage must still get
// the detail it tests.
TEST(ScanFolder, EveryFilterStageSeesItsDetailInAJob)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "big.txt", std::string(5000, 'x'));
    qvtest::writeFile(dir / "small.txt", "x");
    qvtest::writeFile(dir / "locked.txt", std::string(5000, 'x'));
    SetFileAttributes((dir / "locked.txt").string(), faReadOnly | faArchive);
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir / "small.txt", old);

    struct Case {
        TStringList filter;
        bool useAttributes, useDate;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=1", "FilterFileSizeFromUnit=1"}, true, true,
         {"big.txt", "locked.txt"}},
        {{"FilterFileAttributesEnabled=1", "FilterFileAttributeReadonly=1", "FilterFileAttributeArchive=-1",
          "FilterFileAttributeHidden=-1", "FilterFileAttributeSystem=-1"},
         true, true, {"locked.txt"}},
        // The attribute stage off: its values do not count.
        {{"FilterFileAttributesEnabled=1", "FilterFileAttributeReadonly=1"}, false, true,
         {"big.txt", "locked.txt", "small.txt"}},
        {{"FilterFileDateToEnabled=1", "FilterFileDateToType=0", "FilterFileDateToDirection=-1",
          "FilterFileDateToDays=30"},
         true, true, {"small.txt"}},
        {{"FilterFileDateToEnabled=1", "FilterFileDateToType=0", "FilterFileDateToDirection=-1",
          "FilterFileDateToDays=30"},
         true, false, {"big.txt", "locked.txt", "small.txt"}},
    };
    for (const Case &c : cases) {
        TFileList list;
        ScanWorker worker(c.filter);
        worker.FileList = &list;
        worker.ScanFolder(dir.path().string(), true, c.useAttributes, c.useDate, "");
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.Records(i)->Values("Name"));
        EXPECT_EQ(names, c.names) << c.filter.Text();
    }
}

TEST(ScanFolder, ATestRunShowsTheDetailsOfEachRecord)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "abc");
    ScanWorker worker({});
    worker.Standalone = true;
    worker.ScanFolder(dir.path().string(), true, true, true, "");
    ASSERT_NE(worker.FileList, nullptr);
    const TFileRecord *record = worker.FileList->Records(0);
    EXPECT_EQ(record->Values("Size"), "3");
    EXPECT_EQ(record->Values("Attributes"), "A---");
    EXPECT_FALSE(record->Values("Date").empty());
}

TEST(ScanFolder, StopsWhenTheWorkerIsTerminated)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "a");
    TFileList list;
    ScanWorker worker({});
    worker.FileList = &list;
    worker.Terminate();
    EXPECT_EQ(worker.ScanFolder(dir.path().string(), true, true, true, ""), 0);
    EXPECT_TRUE(worker.view.lines.empty());
}

} // namespace
