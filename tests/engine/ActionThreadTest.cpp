/*
 * Tests how an action worker walks a file list or scans a test folder, filters what it finds,
 * hands each kept file to ProcessFile and reports to a progress view. RecordingAction derives from
 * TActionThread and records every ProcessFile call. It can be set to refuse the run, throw on one
 * file name, or add a new file per call. RecordingView takes the place of a window and collects
 * log lines, step states and step texts. FakeJob stands for the job run and notes minor errors.
 * Given a FakeJob, the worker walks FileList and lets failures escape as exceptions. With no job
 * and standalone set, it scans Folder itself, drives the view's two steps and ends by finishing
 * the view.
 */
#include "engine/ActionThread.h"

#include "platform/Exception.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a worker reported to its window.
class RecordingView : public TXProgressView {
public:
    // Each log line is kept as a level and text pair, and a blank line as level 0 with no text.
    // Step states are kept in the order they were set; only the last text of each step is kept.
    std::vector<std::pair<int, std::string>> lines;
    std::vector<std::pair<int, int>> states;
    std::map<int, std::string> texts;
    bool finished = false;

    void AddLog(TLogLevel level, const std::string &text) override { lines.emplace_back(level, text); }
    void AddBlankLine() override { lines.emplace_back(0, ""); }
    void ClearLog() override { lines.clear(); }
    void SetStepState(int step, TStepState state) override { states.emplace_back(step, state); }
    void SetStepText(int step, const std::string &text) override { texts[step] = text; }
    void Finished() override { finished = true; }
    // Applied as they come: the tests read the view right after the calls.
    void ReportsWaiting() override { DrainReports(); }
};

// Only SetMinorError is overridden; the flag lets tests see whether a logged line marked the job.
class FakeJob : public TJobRun {
public:
    bool minorError = false;
    void SetMinorError() override { minorError = true; }
};

// An action that records the files it is given.
class RecordingAction : public TActionThread {
public:
    // One entry per ProcessFile call; withRecord tells whether a file record pointer came with the
    // call.
    struct Call {
        bool withRecord;
        std::string folder, name, subfolder;
        std::int64_t size;
        TDateTime date;
        int attr;
    };

    // A filename filter with mask is always on, so the default *.txt dismisses e.doc and b.doc.
    // The folder is empty until a test calls Setup again or sets Folder.
    explicit RecordingAction(TJobRun *job, const std::string &mask = "*.txt", bool standalone = false)
        : TActionThread(job)
    {
        Init();
        Standalone = standalone;
        // The pause at the end of a run becomes a no-op, so runs in these tests do not sleep.
        SetFinishPause([](std::chrono::milliseconds) {});
        Reporting.Form = &view;
        Setup("", {"FilterFilenameEnabled=1", "FilterFilename=" + mask}, {}, false, 0, false, false, false);
    }

    RecordingView view;
    std::vector<Call> calls;
    bool runAllowed = true;
    bool makeNewFiles = false;
    std::string failOn;
    std::optional<bool> afterRun;

    unsigned fields = ListAll; // what ProcessFile says it reads

    void LoadFromValues(const TStringList &, const TStringList &) override {}
    unsigned ProcessFields() const override { return fields; }
    bool BeforeRun() override { return runAllowed; }
    void AfterRun(bool success) override { afterRun = success; }
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override
    {
        // The base call runs first and the call is recorded before any throw, so the file that
        // fails still appears in calls and names().
        TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
        calls.push_back({record != nullptr, folder, name, subfolder, size, date, attr});
        if (name == failOn)
            throw Exception("disk gone");
        // Each processed file adds name.bak in the same folder and subfolder to NewFiles. The
        // tests check whether these reach FileList, which happens only after a run that succeeds.
        if (makeNewFiles)
            AddNewFile(folder, name + ".bak", subfolder, &NewFiles);
    }

    // A call in subfolder s1 for a.txt gives "s1:a.txt"; a call with no subfolder gives the bare
    // name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Call &call : calls)
            result.push_back(call.subfolder.empty() ? call.name : call.subfolder + ":" + call.name);
        return result;
    }
};

// A slot with no record, as left by Remove, shows as "<empty>", so holes in the list stay visible.
std::vector<std::string> listed(const TFileList &list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Records(i) ? list.Records(i)->Values("Name") : "<empty>");
    return names;
}

class ActionRun : public testing::Test {
protected:
    // On disk: a, b and c .txt plus e.doc, ten bytes each. The list holds a (subfolder s1), b, c,
    // d and e. d never exists on disk, and b is removed again.
    void SetUp() override
    {
        for (const char *name : {"a.txt", "b.txt", "c.txt", "e.doc"})
            qvtest::writeFile(dir / name, "0123456789");
        list.Add(folder, "a.txt", "s1");
        list.Add(folder, "b.txt", "");
        list.Add(folder, "c.txt", "");
        list.Add(folder, "d.txt", ""); // listed, then gone from disk
        list.Add(folder, "e.doc", "");
        // Removing leaves an empty slot, so Count stays 5, as ARefusedRunChangesNothing checks.
        list.Remove(folder, "b.txt");
    }

    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    TFileList list;
    FakeJob job;
};

TEST_F(ActionRun, WalksTheListSkippingEmptySlotsAndGoneFiles)
{
    RecordingAction action(&job);
    action.FileList = &list;
    action.Execute();

    // b.txt is an empty slot and is passed over without a log line. d.txt is gone from disk and
    // e.doc fails the mask; both are logged as Dismissed. The list walk passes no file record, and
    // the size of 10 comes from disk.
    EXPECT_EQ(action.names(), (std::vector<std::string>{"s1:a.txt", "c.txt"}));
    EXPECT_FALSE(action.calls[0].withRecord);
    EXPECT_EQ(action.calls[0].folder, folder);
    EXPECT_EQ(action.calls[0].size, 10);
    EXPECT_EQ(action.view.lines, (std::vector<std::pair<int, std::string>>{
                                     {LogDetail, "Dismissed " + folder + "d.txt"},
                                     {LogDetail, "Dismissed " + folder + "e.doc"}}));
    // inside a job the item leaves the job's rows alone
    EXPECT_TRUE(action.view.states.empty());
    EXPECT_TRUE(action.view.texts.empty());
    EXPECT_FALSE(action.view.finished);
    EXPECT_EQ(action.afterRun, true);
    EXPECT_FALSE(job.minorError);
}

TEST_F(ActionRun, TheWalkReadsStoredAttributesForTheFilterAndForTheAction)
{
    // Only c.txt has the system attribute. Under the system-only filter a.txt is dropped, and in
    // each case the last call carries c.txt's stored attribute.
    SetFileAttributes(folder + "c.txt", faSysFile);
    const TStringList systemOnly{"FilterFileAttributesEnabled=1", "FilterFileAttributeSystem=1",
                                 "FilterFileAttributeArchive=-1", "FilterFileAttributeHidden=-1",
                                 "FilterFileAttributeReadonly=-1"};
    struct Case {
        const char *what;
        unsigned fields;
        bool attributeFilter;
        std::vector<std::string> processed;
    } cases[] = {
        {"the action reads them", ListAll, false, {"s1:a.txt", "c.txt"}},
        {"the filter tests them", ListNames, true, {"c.txt"}},
        {"both", ListAll, true, {"c.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingAction action(&job);
        action.fields = c.fields;
        if (c.attributeFilter)
            action.Filter = systemOnly;
        action.FileList = &list;
        action.Execute();
        EXPECT_EQ(action.names(), c.processed);
        EXPECT_EQ(action.calls.back().attr, faSysFile);
    }
}

// The file's date is worked out only for an action that reads it.
TEST_F(ActionRun, TheDateIsMadeOnlyForAnActionThatReadsIt)
{
    // The date is null exactly when the action says it reads only names.
    for (const unsigned fields : {unsigned(ListAll), unsigned(ListNames)}) {
        SCOPED_TRACE(fields);
        RecordingAction action(&job);
        action.fields = fields;
        action.FileList = &list;
        action.Execute();
        ASSERT_FALSE(action.calls.empty());
        EXPECT_EQ(IsNullDate(action.calls[0].date), fields == ListNames);
    }
}

TEST_F(ActionRun, NewFilesJoinTheListOnlyAfterSuccess)
{
    RecordingAction success(&job);
    success.FileList = &list;
    success.makeNewFiles = true;
    success.Execute();
    // Both backups are appended after the five existing slots, growing the list from 5 to 7.
    // a.txt.bak at index 5 carries its source's subfolder s1.
    EXPECT_EQ(listed(list), (std::vector<std::string>{"a.txt", "<empty>", "c.txt", "d.txt", "e.doc", "a.txt.bak",
                                                      "c.txt.bak"}));
    EXPECT_EQ(list.Records(5)->Values("Subfolder"), "s1");
    EXPECT_EQ(success.NewFiles.Count(), 0); // moved into the list, not copied

    // This run throws on c.txt after a.txt.bak was queued. The exception leaves Execute, one new
    // file stays in NewFiles, the list keeps its 7 entries, and AfterRun is never called.
    RecordingAction failure(&job);
    failure.FileList = &list;
    failure.makeNewFiles = true;
    failure.failOn = "c.txt";
    try {
        failure.Execute();
        FAIL() << "the failure must reach the job";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
    EXPECT_EQ(failure.NewFiles.Count(), 1);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_FALSE(failure.afterRun.has_value()); // the job run stops at once
}

TEST_F(ActionRun, ARefusedRunChangesNothing)
{
    // BeforeRun returning false means no file is processed, AfterRun(false) is called, and the
    // list keeps its 5 slots although makeNewFiles is set.
    RecordingAction action(&job);
    action.FileList = &list;
    action.runAllowed = false;
    action.makeNewFiles = true;
    action.Execute();
    EXPECT_TRUE(action.calls.empty());
    EXPECT_EQ(action.afterRun, false);
    EXPECT_EQ(list.Count(), 5);

    // A refused standalone test run marks both steps as skipped and still finishes the view.
    RecordingAction test(nullptr, "*.txt", true);
    test.Folder = dir.path().string();
    test.runAllowed = false;
    test.Execute();
    EXPECT_EQ(test.view.states, (std::vector<std::pair<int, int>>{{0, StepSkipped}, {1, StepSkipped}}));
    EXPECT_TRUE(test.view.finished);
}

TEST(ActionRunLists, AListOfEmptySlotsRunsNoFile)
{
    TFileList list;
    list.Add("/in/", "a.txt", "");
    list.Remove("/in/", "a.txt");
    // A null FileList and a list of only empty slots give the same result: no call, no log line,
    // and AfterRun(true).
    for (TFileList *walked : {static_cast<TFileList *>(nullptr), &list}) {
        FakeJob job;
        RecordingAction action(&job);
        action.FileList = walked;
        action.Execute();
        EXPECT_TRUE(action.calls.empty());
        EXPECT_TRUE(action.view.lines.empty());
        EXPECT_EQ(action.afterRun, true);
    }
}

TEST(ActionRunLists, SizesBeyond32Bits)
{
    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    qvtest::writeFile(dir / "small.txt", "x");
    qvtest::writeFile(dir / "big.txt", "");
    // 3LL << 30 is 3221225472 bytes, past the 32-bit range, and the size must arrive in the call
    // unchanged.
    fs::resize_file(dir / "big.txt", 3LL << 30); // sparse: takes no space
    TFileList list;
    list.Add(folder, "small.txt", "");
    list.Add(folder, "big.txt", "");
    struct Case {
        const char *bound;
        std::vector<std::string> processed;
    } cases[] = {
        {"FilterFileSizeFrom", {"big.txt"}},
        {"FilterFileSizeTo", {"small.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bound);
        RecordingAction action(nullptr);
        // The bound of 2 in unit 3 falls between the two files' sizes: as a lower bound it keeps
        // only big.txt, as an upper bound only small.txt.
        action.Filter = {std::string(c.bound) + "Enabled=1", std::string(c.bound) + "=2",
                         std::string(c.bound) + "Unit=3"};
        action.FileList = &list;
        action.Execute();
        EXPECT_EQ(action.names(), c.processed);
        if (c.processed[0] == "big.txt") {
            EXPECT_EQ(action.calls[0].size, 3LL << 30);
        }
    }
}

TEST_F(ActionRun, AnAbortedWalkFailsTheJob)
{
    RecordingAction action(&job);
    action.FileList = &list;
    // Terminate before Execute makes the walk throw before any file is processed.
    action.Terminate();
    EXPECT_THROW(action.Execute(), Exception);
    EXPECT_TRUE(action.calls.empty());
}

TEST(JobItemThread, ErrorLinesMarkTheJobsMinorError)
{
    FakeJob job;
    RecordingAction action(&job);
    // Success and detail lines leave the job alone; only an error line marks its minor error. With
    // no job, an error line is logged without throwing.
    action.Log(LogSuccess, "Copied");
    action.Log(LogDetail, "Dismissed");
    EXPECT_FALSE(job.minorError);
    action.Log(LogError, "Failed");
    EXPECT_TRUE(job.minorError);

    RecordingAction test(nullptr);
    EXPECT_NO_THROW(test.Log(LogError, "Failed"));
}

TEST(JobItemThread, LogOperation)
{
    RecordingAction action(nullptr);
    // Success logs the done word and the text, ignoring the message. Failure logs "Failed to", the
    // verb, the text and the message. An empty message falls back to the last error's text: empty
    // for 0, "No such file or directory" for ENOENT, leaving a trailing space in the first case.
    action.LogOperation(true, "Copied", "copy", "/in/a.txt to /out/a.txt", "ignored");
    action.LogOperation(false, "Copied", "copy", "/in/a.txt", "Disk full");
    SetLastError(0);
    action.LogOperation(false, "Copied", "copy", "/in/a.txt", "");
    SetLastError(ENOENT);
    action.LogOperation(false, "Deleted", "delete", "/in/a.txt", "");
    EXPECT_EQ(action.view.lines, (std::vector<std::pair<int, std::string>>{
                                     {LogSuccess, "Copied /in/a.txt to /out/a.txt"},
                                     {LogError, "Failed to copy /in/a.txt Disk full"},
                                     {LogError, "Failed to copy /in/a.txt "},
                                     {LogError, "Failed to delete /in/a.txt No such file or directory"}}));
}

TEST(JobItemThread, SetExecutionResult)
{
    TFileRecord record;
    SetLastError(0);
    // A failure with no message and last error 0 stores only ExecutionResult=0, with CRLF line
    // ends. A given message is stored as is, an empty one takes the last error's text, and success
    // stores 1.
    TJobItemThread::SetExecutionResult(record, false, "");
    EXPECT_EQ(record.Text(), "ExecutionResult=0\r\n");
    TJobItemThread::SetExecutionResult(record, false, "Disk full");
    EXPECT_EQ(record.Values("ExecutionMessage"), "Disk full");
    SetLastError(EACCES);
    TJobItemThread::SetExecutionResult(record, false, "");
    EXPECT_EQ(record.Values("ExecutionMessage"), "Permission denied");
    TJobItemThread::SetExecutionResult(record, true, "");
    EXPECT_EQ(record.Values("ExecutionResult"), "1");
}

TEST(JobItemThread, RunGuardedFailureRule)
{
    // Cleaning keeps only the text after the line break of the socket error, "Connection
    // refused."; a message without one passes unchanged.
    const std::string socketError = "Socket Error # 111\r\nConnection refused.";
    const struct {
        bool testRun;
        std::string thrown;  // empty: work ends normally
        std::string cleaned; // what is logged, handed on or rethrown
    } cases[] = {
        {true, "", ""},
        {false, "", ""},
        {true, socketError, "Connection refused."},
        {true, "Folder doesn't exist /in", "Folder doesn't exist /in"},
        {false, socketError, "Connection refused."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.thrown + (c.testRun ? " in a test run" : " in a job"));
        FakeJob job;
        RecordingAction worker(c.testRun ? nullptr : &job, "*.txt", c.testRun);
        std::vector<std::string> failed;
        const auto run = [&] {
            return worker.RunGuarded(
                [&] {
                    if (!c.thrown.empty())
                        throw std::runtime_error(c.thrown);
                },
                [&](const std::string &error) { failed.push_back(error); });
        };
        // No throw returns true. A test run returns false, hands the cleaned text to the failure
        // callback and logs it as an error. Inside a job the cleaned text is rethrown as
        // Exception, with nothing logged or marked.
        if (c.thrown.empty()) {
            EXPECT_TRUE(run());
            EXPECT_TRUE(failed.empty());
        } else if (c.testRun) {
            EXPECT_FALSE(run());
            EXPECT_EQ(failed, std::vector<std::string>{c.cleaned});
            EXPECT_EQ(worker.view.lines, (std::vector<std::pair<int, std::string>>{{LogError, c.cleaned}}));
        } else {
            // The job logs it and ends the run; the worker neither logs nor marks rows.
            try {
                run();
                ADD_FAILURE() << "not rethrown";
            } catch (const Exception &e) {
                EXPECT_EQ(std::string(e.what()), c.cleaned);
            }
            EXPECT_TRUE(failed.empty());
            EXPECT_TRUE(worker.view.lines.empty());
            EXPECT_FALSE(job.minorError);
        }
    }
}

TEST(JobItemThread, DelayWaitsAndEndsOnAbort)
{
    RecordingAction action(nullptr);
    auto start = std::chrono::steady_clock::now();
    // Zero and negative seconds return at once. One second waits at least 1 s, and the bounds
    // leave slack for a busy machine.
    action.Delay(0);
    action.Delay(-3);
    // Bounds far from the waits they tell apart: a loaded machine may hold a thread for a while.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    action.Delay(1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 2s);

    start = std::chrono::steady_clock::now();
    // Terminate from another thread after 300 ms makes Delay(5) throw well before its 5 s end,
    // checked against a 4 s bound.
    std::thread aborter([&] {
        std::this_thread::sleep_for(300ms);
        action.Terminate();
    });
    EXPECT_THROW(action.Delay(5), Exception);
    aborter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

// A test folder: root/{a.txt, b.doc, z.txt, sub/c.txt, sub/deeper/d.txt} and a
// link to sub that the scan must not follow.
class TestFolderScan : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"a.txt", "b.doc", "z.txt", "sub/c.txt", "sub/deeper/d.txt"})
            qvtest::writeFile(root / name, "abc");
        // The directory link points at sub; if the scan followed it, c.txt and d.txt would appear
        // twice.
        fs::create_directory_symlink(root / "sub", root / "link");
    }

    qvtest::TempDir dir;
    const fs::path root = dir / "test";
};

TEST_F(TestFolderScan, RecordsSubfoldersByTheFolderOptions)
{
    struct Case {
        bool includeSubfolders, keepFolderStructure, keepRootFolder;
        std::vector<std::string> processed;
    } cases[] = {
        {true, true, true, {"test:a.txt", "test:z.txt", "test/sub:c.txt", "test/sub/deeper:d.txt"}},
        {true, true, false, {"a.txt", "z.txt", "sub:c.txt", "sub/deeper:d.txt"}},
        {true, false, true, {"a.txt", "z.txt", "c.txt", "d.txt"}},
        {false, true, true, {"test:a.txt", "test:z.txt"}},
    };
    // Keeping the root folder puts "test" in front of each subfolder; dropping the structure
    // leaves every subfolder empty; leaving out subfolders keeps only the top files. In every case
    // record 0 is a.txt, of size 3, and a file record is passed with each call.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.includeSubfolders) + std::to_string(c.keepFolderStructure) +
                     std::to_string(c.keepRootFolder));
        RecordingAction action(nullptr, "*.txt", true);
        action.Setup(root.string() + "/", action.Filter, {}, false, 0, c.includeSubfolders, c.keepFolderStructure,
                     c.keepRootFolder);
        action.Execute();
        EXPECT_EQ(action.names(), c.processed);
        ASSERT_NE(action.FileList, nullptr);
        ASSERT_EQ(action.FileList->Count(), static_cast<int>(c.processed.size()));
        EXPECT_EQ(action.FileList->Records(0)->Values("Subfolder"), c.keepFolderStructure && c.keepRootFolder ? "test" : "");
        EXPECT_EQ(action.FileList->Records(0)->Values("FullFilename"), root.string() + "/a.txt");
        EXPECT_EQ(action.FileList->Records(0)->Values("Size"), "3");
        EXPECT_TRUE(action.calls[0].withRecord);
    }
}

TEST_F(TestFolderScan, ReportsOnTheTestRunsRows)
{
    RecordingAction action(nullptr, "*.txt", true);
    // The folder has no trailing slash here. Step 0's text "3" matches the three Scanning lines,
    // and step 1's "5" matches FileCount, which counts b.doc although it was dismissed. The link
    // is never scanned.
    action.Setup(root.string(), action.Filter, {}, false, 0, true, true, false);
    action.Execute();
    const std::string top = root.string();
    EXPECT_EQ(action.view.lines, (std::vector<std::pair<int, std::string>>{
                                     {LogDetail, "Scanning " + top},
                                     {LogDetail, "Dismissed " + top + "/b.doc"},
                                     {LogDetail, "Scanning " + top + "/sub"},
                                     {LogDetail, "Scanning " + top + "/sub/deeper"}}));
    EXPECT_EQ(action.view.states, (std::vector<std::pair<int, int>>{
                                      {0, StepRunning}, {1, StepRunning}, {0, StepDone}, {1, StepDone}}));
    EXPECT_EQ(action.view.texts, (std::map<int, std::string>{{0, "3"}, {1, "5"}}));
    EXPECT_EQ(action.FileCount, 5);
    EXPECT_TRUE(action.view.finished);
    EXPECT_EQ(action.afterRun, true);
}

// An entry that cannot be read is an error line; the run goes on with the
// rest of the folder.
TEST_F(TestFolderScan, AnEntryThatCannotBeReadIsAnErrorLine)
{
    // The link points at itself, so reading it fails. That is logged as an error line, and the
    // other entries of the folder are still processed.
    fs::create_symlink("loop", root / "loop");
    RecordingAction action(nullptr, "*.txt", true);
    action.Setup(root.string(), action.Filter, {}, false, 0, false, false, false);
    action.Execute();
    const std::string top = root.string();
    EXPECT_EQ(action.view.lines, (std::vector<std::pair<int, std::string>>{
                                     {LogDetail, "Scanning " + top},
                                     {LogError, "Cannot read \"" + top + "/loop\": Too many levels of symbolic links"},
                                     {LogDetail, "Dismissed " + top + "/b.doc"}}));
    EXPECT_EQ(action.names(), (std::vector<std::string>{"a.txt", "z.txt"}));
    EXPECT_TRUE(action.view.finished);
}

TEST_F(TestFolderScan, AFailedTestRunIsShownAndFinished)
{
    RecordingAction action(nullptr, "*.txt", true);
    action.Setup(root.string(), action.Filter, {}, false, 0, true, false, false);
    action.makeNewFiles = true;
    action.failOn = "z.txt";
    // A failed test run does not throw: it logs the message, marks step 1 failed, sets both step
    // texts to the message and calls AfterRun(false). a.txt.bak never joins the list, which keeps
    // its 2 files.
    EXPECT_NO_THROW(action.Execute());
    EXPECT_EQ(action.names(), (std::vector<std::string>{"a.txt", "z.txt"}));
    EXPECT_EQ(action.view.lines.back(), (std::pair<int, std::string>{LogError, "disk gone"}));
    EXPECT_EQ(action.view.states.back(), (std::pair<int, int>{1, StepFailed}));
    EXPECT_EQ(action.view.texts, (std::map<int, std::string>{{0, "disk gone"}, {1, "disk gone"}}));
    EXPECT_EQ(action.afterRun, false);
    EXPECT_TRUE(action.view.finished);
    EXPECT_EQ(action.FileList->Count(), 2); // the new file did not join
}

TEST_F(TestFolderScan, AMissingTestFolderFailsTheRun)
{
    RecordingAction action(nullptr, "*.txt", true);
    // A folder that does not exist fails step 1 and calls AfterRun(false).
    action.Setup((dir / "missing").string(), action.Filter, {}, false, 0, true, false, false);
    action.Execute();
    EXPECT_EQ(action.view.states.back(), (std::pair<int, int>{1, StepFailed}));
    EXPECT_EQ(action.afterRun, false);
}

} // namespace
