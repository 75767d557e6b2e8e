// A job's copies run several at once; these check that nobody can tell from
// the outcome: the log, the list and the files are those of copies made one
// after the other.
#include "items/actions/CMRAction.h"

#include "ItemTestSupport.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::pair<int, std::string>>;
using ActionRun = JobItemRun<TCMRActionThread>;

constexpr int ManyThreads = 8;

// Files in nested folders, copied into nested folders that do not exist yet,
// with failures of every kind in between.
class ParallelCopyTest : public ::testing::Test {
protected:
    enum Kind { Fresh, Replaced, ReadOnlyTarget, ChangedSource, Missing };

    static Kind kindOf(int i)
    {
        return i % 7 == 3 ? ReadOnlyTarget : i % 11 == 5 ? ChangedSource : i % 5 == 1 ? Replaced : i == 40 ? Missing : Fresh;
    }
    static std::string subfolderOf(int i) { return "d" + std::to_string(i % 3) + "/s" + std::to_string(i / 3 % 4); }
    static std::string nameOf(int i) { return "f" + std::to_string(i) + ".txt"; }

    // The tree, its list, and the log a copy one file after the other gives.
    void makeTree(TFileList &list, Lines &expected, int files = 60)
    {
        fs::remove_all(dir.path());
        for (int i = 0; i < files; ++i) {
            const std::string sub = subfolderOf(i), name = nameOf(i);
            const std::string source = inPath + sub + "/" + name, target = outPath + sub + "/" + name;
            list.Add(inPath + sub + "/", name, sub);
            const Kind kind = kindOf(i);
            if (kind != Missing)
                qvtest::writeFile(source, "content " + std::to_string(i));
            if (kind == Replaced || kind == ReadOnlyTarget)
                qvtest::writeFile(target, "old");
            if (kind == ReadOnlyTarget)
                SetFileAttributes(target, faReadOnly);
            const std::string what = source + " to " + target;
            switch (kind) {
            case Fresh:
            case Replaced:
                expected.emplace_back(LogSuccess, "Copied " + what);
                break;
            case ReadOnlyTarget:
                expected.emplace_back(LogError, "Failed to copy " + what + " Permission denied");
                break;
            case ChangedSource:
                expected.emplace_back(LogError, "Failed to copy " + what + " The file changed while it was copied");
                break;
            case Missing:
                expected.emplace_back(LogDetail, "Dismissed " + source);
                break;
            }
        }
    }

    // A run of the copy with threads, its sources changed where the tree says.
    struct Result {
        Lines lines;
        std::vector<std::string> list;
        std::map<std::string, std::string> files;
    };
    Result copyWith(int threads)
    {
        TFileList list;
        Lines expected;
        makeTree(list, expected);
        ActionRun run(list, {"Type=0", "Path=" + outPath, "Overwrite=2"});
        run.worker.CopyThreads = threads;
        const ScopedCopyInterruption changes([&](const std::string &source) {
            const std::string name = source.substr(source.rfind('/') + 1);
            if (kindOf(std::stoi(name.substr(1))) == ChangedSource)
                qvtest::writeFile(source, "changed");
        });
        run.worker.Execute();
        EXPECT_EQ(run.view.lines, expected) << threads << " threads";
        return {run.view.lines, listed(list), qvtest::fileTree(dir.path())};
    }

    qvtest::TempDir dir;
    const std::string inPath = (dir / "In").string() + "/";
    const std::string outPath = (dir / "Out").string() + "/";
};

TEST_F(ParallelCopyTest, ManyThreadsGiveTheLogListAndFilesOfOne)
{
    const Result one = copyWith(1);
    for (int round = 0; round < 3; ++round) {
        const Result many = copyWith(ManyThreads);
        EXPECT_EQ(many.lines, one.lines);
        EXPECT_EQ(many.list, one.list);
        EXPECT_EQ(many.files, one.files) << "no temporary file is left, every copy whole";
    }
}

// Two files copied to one target (folders flattened) go one after the other:
// the later replaces the earlier, or under "Never" fails, as in list order.
TEST_F(ParallelCopyTest, CopiesToOneTargetKeepTheirOrder)
{
    for (const std::string overwrite : {"1", "0"}) {
        SCOPED_TRACE("Overwrite=" + overwrite);
        fs::remove_all(dir.path());
        TFileList list;
        Lines expected;
        for (int i = 0; i < 40; ++i) {
            const std::string folder = inPath + "v" + std::to_string(i % 2) + "/", name = nameOf(i / 2);
            qvtest::writeFile(folder + name, "version " + std::to_string(i % 2));
            list.Add(folder, name, "");
            const std::string what = folder + name + " to " + outPath + name;
            if (i % 2 == 0 || overwrite == "1")
                expected.emplace_back(LogSuccess, "Copied " + what);
            else
                expected.emplace_back(LogError, "Failed to copy " + what + " File exists");
        }
        ActionRun run(list, {"Type=0", "Path=" + outPath, "Overwrite=" + overwrite});
        run.worker.CopyThreads = ManyThreads;
        run.worker.Execute();
        EXPECT_EQ(run.view.lines, expected);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(qvtest::readFile(outPath + nameOf(i)), overwrite == "1" ? "version 1" : "version 0");
    }
}

// A listed file that an earlier copy of the same action makes, or replaces,
// is looked at once that copy is in place, as when the files go one after the
// other: it is copied with its new content, neither dismissed as missing nor
// copied with its old content.
TEST_F(ParallelCopyTest, AFileThatAnEarlierCopyMakesIsCopiedWithItsNewContent)
{
    for (const bool replaced : {false, true}) {
        std::vector<std::string> firstList;
        std::map<std::string, std::string> firstFiles;
        for (const int threads : {1, ManyThreads}) {
            SCOPED_TRACE(std::string(replaced ? "replaced" : "made") + ", threads " + std::to_string(threads));
            fs::remove_all(dir.path());
            TFileList list;
            Lines expected;
            for (int i = 0; i < 6; ++i) {
                const std::string name = nameOf(i), source = inPath + "x/" + name, made = outPath + "x/" + name;
                qvtest::writeFile(source, "new " + std::to_string(i));
                if (replaced)
                    qvtest::writeFile(made, "old");
                list.Add(inPath + "x/", name, "x");
                list.Add(outPath + "x/", name, "y"); // listed before the copy above makes it
                expected.emplace_back(LogSuccess, "Copied " + source + " to " + made);
                expected.emplace_back(LogSuccess, "Copied " + made + " to " + outPath + "y/" + name);
            }
            ActionRun run(list, {"Type=0", "Path=" + outPath, "Overwrite=1"});
            run.worker.CopyThreads = threads;
            // Slow copies: they are still under way when the walk reaches the files they make.
            const ScopedCopyInterruption slow([&](const std::string &source) {
                if (source.starts_with(inPath))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
            run.worker.Execute();
            EXPECT_EQ(run.view.lines, expected);
            std::map<std::string, std::string> copiedAgain;
            for (int i = 0; i < 6; ++i)
                copiedAgain[nameOf(i)] = "new " + std::to_string(i);
            EXPECT_EQ(qvtest::fileTree(dir / "Out" / "y"), copiedAgain);
            if (threads == 1) {
                firstList = listed(list);
                firstFiles = qvtest::fileTree(dir.path());
            } else {
                EXPECT_EQ(listed(list), firstList);
                EXPECT_EQ(qvtest::fileTree(dir.path()), firstFiles);
            }
        }
    }
}

// An abort starts no further copy and waits for those under way: every file
// at a target is whole and has its line, and nothing changes after the run.
TEST_F(ParallelCopyTest, AnAbortLeavesEveryCopyWholeAndLoggedAndNoCopyRunning)
{
    TFileList list;
    for (int i = 0; i < 1000; ++i) {
        qvtest::writeFile(inPath + subfolderOf(i) + "/" + nameOf(i), "content " + std::to_string(i));
        list.Add(inPath + subfolderOf(i) + "/", nameOf(i), subfolderOf(i));
    }
    ActionRun run(list, {"Type=0", "Path=" + outPath});
    run.worker.CopyThreads = ManyThreads;
    int lines = 0;
    run.view.onLine = [&](const std::string &) {
        if (++lines == 30)
            run.worker.Terminate();
    };
    const std::string error = executeError(run.worker);
    EXPECT_EQ(error, "Aborted");
    const auto afterRun = qvtest::fileTree(dir / "Out");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(qvtest::fileTree(dir / "Out"), afterRun) << "no copy went on after the run";

    std::set<std::string> logged;
    for (const auto &[level, text] : run.view.lines)
        if (text.starts_with("Copied "))
            logged.insert(text.substr(text.rfind(" to ") + 4));
    int copies = 0;
    for (const auto &[path, content] : afterRun) {
        ++copies;
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(content, "content " + name.substr(1, name.size() - 5)) << path;
        EXPECT_TRUE(logged.contains(outPath + path)) << path << " was copied without its line";
    }
    EXPECT_EQ(copies, int(logged.size()));
    EXPECT_LT(copies, 500) << "the abort stopped the copy";
}

TEST_F(ParallelCopyTest, FilesInUseAreRetriedOnEveryThreadAndReportedInOrder)
{
    TFileList list;
    Lines expected;
    for (int i = 0; i < 30; ++i) {
        qvtest::writeFile(inPath + nameOf(i), "x");
        list.Add(inPath, nameOf(i), "");
        expected.emplace_back(LogError, "Failed to copy " + inPath + nameOf(i) + " to " + outPath + nameOf(i) +
                                            " Device or resource busy");
    }
    ActionRun run(list, {"Type=0", "Path=" + outPath, "Retry=1", "RetryCount=2", "RetryDelay=0"});
    run.worker.CopyThreads = ManyThreads;
    {
        // Set on this thread: the copying threads take it over.
        const ScopedFileFault busy(FileFault::CopyData, EBUSY);
        run.worker.Execute();
    }
    EXPECT_EQ(run.view.lines, expected);
    EXPECT_FALSE(fs::exists(outPath + nameOf(0)));
}

TEST_F(ParallelCopyTest, AnAbortDuringARetryWaitStopsEveryThread)
{
    TFileList list;
    for (int i = 0; i < 30; ++i) {
        qvtest::writeFile(inPath + nameOf(i), "x");
        list.Add(inPath, nameOf(i), "");
    }
    ActionRun run(list, {"Type=0", "Path=" + outPath, "Retry=1", "RetryCount=3", "RetryDelay=5"});
    run.worker.CopyThreads = ManyThreads;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(abortedWhileBusy(run.worker, FileFault::CopyData), "Aborted");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(qvtest::fileTree(dir / "Out").empty());
}

// An abort in a retry wait while a copy over an existing file waits for its
// batch and a copy to a new file behind it is in place: the copy in place is
// told, the waiting one dropped with its target as it was.
TEST_F(ParallelCopyTest, AnAbortTellsEveryCopyInPlaceAndLeavesTheWaitingTargets)
{
    TFileList list;
    for (int i = 0; i < 3; ++i) {
        qvtest::writeFile(inPath + nameOf(i), "content " + std::to_string(i));
        list.Add(inPath, nameOf(i), "");
    }
    qvtest::writeFile(outPath + nameOf(0), "old");
    ActionRun run(list, {"Type=0", "Path=" + outPath, "Retry=1", "RetryCount=1", "RetryDelay=1"});
    run.worker.CopyThreads = ManyThreads;
    const ScopedCopyInterruption abortAtTheLast([&](const std::string &source) {
        if (source != inPath + nameOf(2))
            return;
        for (int wait = 0; wait < 500 && !fs::exists(outPath + nameOf(1)); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.worker.Terminate();
        ThrowFileError(EBUSY, "Cannot copy", source);
    });
    const std::string error = executeError(run.worker);
    EXPECT_EQ(error, "Aborted");
    EXPECT_EQ(run.view.lines,
              (Lines{{LogSuccess, "Copied " + inPath + nameOf(1) + " to " + outPath + nameOf(1)}}));
    EXPECT_EQ(qvtest::fileTree(dir / "Out"),
              (std::map<std::string, std::string>{{nameOf(0), "old"}, {nameOf(1), "content 1"}}));
}

} // namespace
