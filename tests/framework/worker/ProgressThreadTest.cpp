/*
 * Checks the progress worker: how Log writes to a log file by mode and prefixes, how ClearLog and
 * a shared open log behave, how abort and suspend reach a worker and its child, and how reports
 * made on a worker thread reach a window on the main thread in order. ScriptedWorker supplies the
 * work and records finish pauses. FakeWindow and SlowWindow stand in for the window, which takes
 * reports only when it drains them. TWorkerRunner runs a worker on its own thread and keeps any
 * error that leaves it.
 */
#include "framework/files/LogFile.h"
#include "framework/worker/ProgressThread.h"
#include "framework/worker/WorkerRunner.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A worker whose work is given by the test.
class ScriptedWorker : public qv::TXProgressThread {
public:
    // An empty work function makes Execute do nothing, for tests that only call the worker's
    // methods.
    explicit ScriptedWorker(std::function<void(ScriptedWorker &)> work = {}) : work_(std::move(work))
    {
        // Finish hands the length of its pause to this function, so each pause it asks for is
        // recorded for the tests to check.
        SetFinishPause([this](std::chrono::milliseconds d) { pauses.push_back(d); });
    }
    void Execute() override
    {
        if (work_)
            work_(*this);
    }
    std::vector<std::chrono::milliseconds> pauses;

private:
    std::function<void(ScriptedWorker &)> work_;
};

const qv::TStringList &levelNames()
{
    // Levels 0 to 5 index this table, with its last three names repeating the first three; a level
    // outside it, or an empty name, adds no prefix.
    static const qv::TStringList names{"Started", "", "ERROR!", "Started", "", "ERROR!"};
    return names;
}

// Splits a file's lines into the date-time part and the rest, checking that
// each stamped line carries a date-time of today that the program can read.
std::vector<std::string> messagesOf(const fs::path &file)
{
    std::vector<std::string> messages;
    // A file that was never created gives no messages at all.
    if (!fs::exists(file))
        return messages;
    qv::TStringList lines;
    lines.SetText(qvtest::readFile(file));
    const std::string today = qv::XDateToStr(qv::Now());
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string &line = lines[i];
        // An empty line carries no date-time and is kept as an empty message.
        if (line.empty()) {
            messages.push_back("");
            continue;
        }
        // Every other line must begin with today's date and a space.
        EXPECT_EQ(line.rfind(today + " ", 0), 0u) << line;
        // The time starts after the date and its space and ends at the first space after its first
        // digit, so "<today> 10:00:00 copied" gives the time "10:00:00" and the message "copied".
        const size_t timeEnd = line.find(' ', line.find_first_of("0123456789", today.size() + 1));
        std::string time = line.substr(today.size() + 1, timeEnd - today.size() - 1);
        std::string rest = line.substr(timeEnd + 1);
        // A time followed by an AM/PM text ends one word later.
        if (const auto &s = qv::CurrentFormatSettings(); !s.TimePMString.empty() &&
            (rest.rfind(s.TimeAMString + " ", 0) == 0 || rest.rfind(s.TimePMString + " ", 0) == 0)) {
            const size_t cut = rest.find(' ');
            time += " " + rest.substr(0, cut);
            rest = rest.substr(cut + 1);
        }
        // The cut-out time must parse back, which shows the stamp is in a form the program reads.
        EXPECT_NO_THROW(qv::XStrToTime(time)) << line;
        messages.push_back(rest);
    }
    return messages;
}

TEST(ProgressThreadLog, WithoutAWindowFollowsTheLogModeAndPrefixes)
{
    struct Case {
        int mode;
        int level;
        const char *text;
        std::optional<std::string> withPrefixes; // what the file gets; none: nothing
        std::optional<std::string> withoutPrefixes;
    };
    // Mode 2 writes every level, mode 1 only errors and mode 0 nothing; an empty text gives an
    // empty line, with neither stamp nor prefix.
    const Case cases[] = {
        {2, 2, "copy failed", "ERROR! copy failed", "copy failed"},
        {2, -1, "scanning", "scanning", "scanning"},
        {2, 1, "copied a.txt", "copied a.txt", "copied a.txt"},
        {2, 0, "job", "Started job", "job"},
        {2, 6, "out of range", "out of range", "out of range"},
        {2, -1, "", "", ""},
        {2, 2, "", "", ""},
        {1, 2, "copy failed", "ERROR! copy failed", "copy failed"},
        {1, 1, "copied a.txt", std::nullopt, std::nullopt},
        {1, -1, "", std::nullopt, std::nullopt},
        {1, 2, "", "", ""},
        {0, 2, "copy failed", std::nullopt, std::nullopt},
        {0, -1, "", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        for (const bool prefixes : {true, false}) {
            // Each pass gets a fresh folder, so a file that is found holds only this one line.
            qvtest::TempDir dir;
            ScriptedWorker worker;
            worker.Reporting.LogFile = (dir / "job.log").string();
            worker.Reporting.LogMode = c.mode;
            worker.Reporting.LevelPrefixes = prefixes ? &levelNames() : nullptr;
            worker.Log(qv::TLogLevel(c.level), c.text);
            const auto &expected = prefixes ? c.withPrefixes : c.withoutPrefixes;
            const auto messages = messagesOf(dir / "job.log");
            SCOPED_TRACE("mode " + std::to_string(c.mode) + ", level " + std::to_string(c.level) + ", '" +
                         c.text + "'" + (prefixes ? " with prefixes" : " without prefixes"));
            if (expected) {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0], *expected);
            } else {
                // When nothing is due, the file is not even created.
                EXPECT_FALSE(fs::exists(dir / "job.log"));
            }
        }
    }
}

TEST(ProgressThreadLog, LinesAreAppendedToAnExistingFile)
{
    qvtest::TempDir dir;
    // A line from an earlier run is already there, and Log must add after it rather than replace
    // it.
    qv::AppendLineToFile((dir / "job.log").string(), qv::LogLineText("", "earlier run"));
    ScriptedWorker worker;
    worker.Reporting.LogFile = (dir / "job.log").string();
    worker.Reporting.LevelPrefixes = &levelNames();
    worker.Log(qv::LogDetail, "+ + + Job started + + +");
    worker.Log(qv::LogError, "Aborted");
    // An empty detail comes out as an empty line, as the last expected message shows.
    worker.Log(qv::LogDetail, "");
    const auto messages = messagesOf(dir / "job.log");
    EXPECT_EQ(messages, (std::vector<std::string>{"earlier run", "+ + + Job started + + +", "ERROR! Aborted", ""}));
}

TEST(ProgressThreadLog, AnEmptyLogFileOrAnUnwritableOneIsNoFailure)
{
    qvtest::TempDir dir;
    ScriptedWorker worker;
    // With no LogFile set, logging and clearing do nothing and do not throw.
    worker.Log(qv::LogError, "nowhere to go");
    worker.ClearLog();
    worker.Reporting.LogFile = (dir / "missing/job.log").string();
    // A log inside a folder that does not exist is not written, the folder is not made, and the
    // failure is not thrown.
    EXPECT_NO_THROW(worker.Log(qv::LogError, "lost"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ProgressThreadLog, ClearLogEmptiesTheFileInEveryModeAndCreatesNone)
{
    for (const int mode : {0, 1, 2}) {
        qvtest::TempDir dir;
        qvtest::writeFile(dir / "job.log", "old\r\n");
        ScriptedWorker worker;
        worker.Reporting.LogMode = mode;
        worker.Reporting.LogFile = (dir / "job.log").string();
        // ClearLog empties an existing file whatever the mode, even 0, which writes nothing else.
        worker.ClearLog();
        EXPECT_EQ(qvtest::readFile(dir / "job.log"), "") << "mode " << mode;
        worker.Reporting.LogFile = (dir / "other.log").string();
        // A file that does not exist is left absent.
        worker.ClearLog();
        EXPECT_FALSE(fs::exists(dir / "other.log"));
    }
}

// A run keeps its log open and hands it to its item workers: their lines and
// the lines after a clear all reach the file by its name.
TEST(ProgressThreadLog, AnOpenLogIsSharedAndFollowsAClear)
{
    qvtest::TempDir dir;
    const std::string file = (dir / "job.log").string();
    qvtest::writeFile(dir / "job.log", "earlier run\r\n");
    ScriptedWorker run;
    run.Reporting.LogFile = file;
    // OpenLog keeps the file open across the run, and the lines below all go through it.
    run.Reporting.OpenLog = std::make_shared<qv::LogFileAppender>(file);
    run.Log(qv::LogDetail, "before the clear");
    // The clear removes both the earlier run and the line logged before it, and later lines still
    // reach the file although it stayed open.
    run.ClearLog();
    run.Log(qv::LogDetail, "+ + + Job started + + +");
    ScriptedWorker item;
    // Copying Reporting shares the same appender, so the item's line lands between the run's; its
    // error carries no prefix because none were set.
    item.Reporting = run.Reporting;
    item.Log(qv::LogError, "Copied");
    run.Log(qv::LogDetail, "- - - Job completed - - -");
    // A no-op pause lets Finish end the run without waiting.
    run.SetFinishPause([](std::chrono::milliseconds) {});
    run.Finish();
    EXPECT_EQ(messagesOf(dir / "job.log"),
              (std::vector<std::string>{"+ + + Job started + + +", "Copied", "- - - Job completed - - -"}));
}

TEST(ProgressThreadSteps, WithoutAWindowNothingHappens)
{
    ScriptedWorker worker;
    worker.SetStepState(0, qv::StepRunning);
    worker.SetStepText(0, "1");
    // Without a window the state is not kept; with one, GetStepState gives back what was set.
    EXPECT_EQ(worker.GetStepState(0), qv::StepNotSet);
}

TEST(ProgressThreadFinish, PausesHalfASecondEvenWithoutAWindow)
{
    ScriptedWorker worker;
    worker.Finish();
    EXPECT_EQ(worker.pauses, std::vector<std::chrono::milliseconds>{500ms});
}

TEST(ProgressThreadAbort, CheckAbortedRaisesTheTranslatedTextOnceTerminated)
{
    ScriptedWorker worker;
    // Before Terminate nothing is thrown.
    EXPECT_NO_THROW(worker.CheckAborted());
    worker.Terminate();
    EXPECT_TRUE(worker.Terminated());
    try {
        worker.CheckAborted();
        FAIL() << "no abort";
    } catch (const qv::Exception &e) {
        // The abort is a qv::Exception whose text is "Aborted".
        EXPECT_STREQ(e.what(), "Aborted");
    }
}

// The job's worker runs an item worker inside its own thread; the abort comes
// from the main thread while the item is busy.
TEST(ProgressThreadAbort, TerminateReachesTheRunningChild)
{
    std::atomic<bool> itemBusy{false};
    std::string itemError, jobError;
    ScriptedWorker job([&](ScriptedWorker &self) {
        // The item loops until its CheckAborted throws; it never ends on its own.
        ScriptedWorker item([&](ScriptedWorker &me) {
            for (;;) {
                itemBusy = true;
                me.CheckAborted();
                std::this_thread::sleep_for(1ms);
            }
        });
        {
            // While the scope lives the item is the job's child, so a Terminate of the job reaches
            // it; leaving the scope unlinks it again.
            const qv::TChildThreadScope scope(self, item);
            try {
                item.Execute();
            } catch (const qv::Exception &e) {
                itemError = e.what();
            }
        }
        EXPECT_EQ(self.ChildThread(), nullptr);
        try {
            // The job itself was terminated as well, so its next check throws too.
            self.CheckAborted();
        } catch (const qv::Exception &e) {
            jobError = e.what();
        }
    });
    qv::TWorkerRunner runner(job);
    runner.Start();
    // Waits until the item is inside its loop, so the abort lands while it is busy.
    while (!itemBusy)
        std::this_thread::sleep_for(1ms);
    job.Terminate();
    runner.WaitFor();
    EXPECT_EQ(itemError, "Aborted");
    EXPECT_EQ(jobError, "Aborted");
    // Both aborts were caught inside the work, so no error left it.
    EXPECT_EQ(runner.FatalError(), "");
}

TEST(ProgressThreadAbort, AChildSetAfterTheAbortIsTerminatedToo)
{
    ScriptedWorker job, item;
    job.Terminate();
    const qv::TChildThreadScope scope(job, item);
    // Linking a child to a job that is already terminated makes the child terminated at once.
    EXPECT_TRUE(item.Terminated());
}

TEST(ProgressThreadSuspend, PausesAtTheNextCheckUntilResumedOrTerminated)
{
    std::atomic<int> rounds{0};
    ScriptedWorker job([&](ScriptedWorker &self) {
        for (;;) {
            self.CheckAborted();
            ++rounds;
            std::this_thread::sleep_for(1ms);
        }
    });
    ScriptedWorker item;
    // Linked without a scope, so the link is cleared by hand at the end.
    job.SetChildThread(&item);
    qv::TWorkerRunner runner(job);
    runner.Start();
    while (rounds < 3)
        std::this_thread::sleep_for(1ms);

    // Suspend reaches the child at once, but the job pauses only when its loop next calls
    // CheckAborted.
    job.Suspend();
    EXPECT_TRUE(item.Suspended()) << "the child is suspended with its job";
    while (!job.Paused())
        std::this_thread::sleep_for(1ms);
    // Paused means waiting inside CheckAborted: no round can pass until Resume.
    const int pausedAt = rounds;
    EXPECT_TRUE(job.Paused());
    EXPECT_EQ(rounds, pausedAt);

    job.Resume();
    EXPECT_FALSE(item.Suspended());
    while (rounds < pausedAt + 3)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(job.Paused());

    job.Suspend();
    job.Terminate(); // wakes the paused worker, which then stops
    runner.WaitFor();
    // The abort thrown from the paused check leaves the work uncaught, so it becomes the runner's
    // fatal error.
    EXPECT_EQ(runner.FatalError(), "Aborted");
    // Clears the pointer so that the job does not keep the item, which is destroyed first.
    job.SetChildThread(nullptr);
}

// Records every call it gets and on which thread. It drains its reports on
// the main thread's event loop, one queued drain per batch.
class FakeWindow : public qv::TXProgressView {
public:
    void AddLog(qv::TLogLevel level, const std::string &text) override
    {
        // Levels are noted as numbers: -1 for detail, 1 for success and 2 for error, as the
        // expected calls show.
        note("AddLog " + std::to_string(level) + " " + text);
    }
    void AddBlankLine() override { note("AddBlankLine"); }
    void ClearLog() override { note("ClearLog"); }
    void SetStepState(int step, qv::TStepState state) override
    {
        note("SetStepState " + std::to_string(step) + " " + std::to_string(state));
    }
    void SetStepText(int step, const std::string &text) override
    {
        note("SetStepText " + std::to_string(step) + " " + text);
    }
    void Finished() override
    {
        note("Finished");
        // Quitting the test's loop here lets loop.exec return once the run has finished.
        if (loop)
            loop->quit();
    }
    // Rather than draining at once, it posts one drain to run later on the thread that owns
    // context.
    void ReportsWaiting() override
    {
        // Queued on a context of the window's own, so a drain never outlives it.
        QMetaObject::invokeMethod(&context, [this] { DrainReports(); }, Qt::QueuedConnection);
    }

    std::vector<std::string> calls;
    std::vector<QThread *> threads;
    QEventLoop *loop = nullptr;
    // Created on the main thread, so the queued drains run there.
    QObject context;

private:
    void note(const std::string &call)
    {
        calls.push_back(call);
        threads.push_back(QThread::currentThread());
    }
};

class ProgressThreadWindow : public ::testing::Test {
protected:
    // argc, name and argv are declared before app, so they are set up first and outlive it, as
    // QCoreApplication needs.
    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    // QCoreApplication lets the main thread run an event loop for the queued drains.
    QCoreApplication app{argc, argv};
};

void reportEverything(ScriptedWorker &worker, int &stateSeen)
{
    worker.ClearLog();
    worker.Log(qv::LogDetail, "+ + + Job started + + +");
    worker.SetStepState(0, qv::StepRunning);
    worker.Log(qv::LogError, "copy failed");
    worker.SetStepText(0, "1");
    stateSeen = worker.GetStepState(0);
    worker.Log(qv::LogDetail, "");
    worker.Finish();
}

// The calls expected in order: an empty detail line becomes AddBlankLine, and the numbers are the
// level and state values.
const std::vector<std::string> everythingReported = {
    "ClearLog",        "AddLog -1 + + + Job started + + +", "SetStepState 0 0", "AddLog 2 copy failed",
    "SetStepText 0 1", "AddBlankLine",                      "Finished",
};

TEST_F(ProgressThreadWindow, AWorkerThreadsReportsArriveInOrderOnTheMainThread)
{
    FakeWindow window;
    QEventLoop loop;
    window.loop = &loop;
    int stateSeen = -2;
    ScriptedWorker worker([&](ScriptedWorker &self) { reportEverything(self, stateSeen); });
    worker.Reporting.Form = &window;
    qv::TWorkerRunner runner(worker);
    runner.Start();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a hang fails instead of blocking
    // Runs the main thread's loop until Finished quits it, so that the queued drains are served.
    loop.exec();
    runner.WaitFor();

    EXPECT_EQ(window.calls, everythingReported);
    for (QThread *thread : window.threads)
        EXPECT_EQ(thread, app.thread());
    EXPECT_EQ(stateSeen, qv::StepRunning) << "the worker knows the state it reported";
    // Finish asked for its half-second pause with a window as well.
    EXPECT_EQ(worker.pauses, std::vector<std::chrono::milliseconds>{500ms});
}

// A file name holding a line break or an escape sequence can neither forge a
// line of the log nor reach a terminal or the window raw.
TEST_F(ProgressThreadWindow, ControlCharactersReachTheFileAndTheWindowEscaped)
{
    qvtest::TempDir dir;
    ScriptedWorker toFile;
    toFile.Reporting.LogFile = (dir / "job.log").string();
    toFile.Reporting.LevelPrefixes = &levelNames();
    // The text holds a line break and an escape character; the file must get both written out as
    // backslash escapes.
    toFile.Log(qv::LogError, "Failed to copy /in/a\n12/12/2026 10:00:00 forged\x1b[2J");
    EXPECT_EQ(messagesOf(dir / "job.log"),
              (std::vector<std::string>{"ERROR! Failed to copy /in/a\\n12/12/2026 10:00:00 forged\\x1b[2J"}));

    FakeWindow window;
    ScriptedWorker toWindow;
    toWindow.Reporting.Form = &window;
    toWindow.Log(qv::LogSuccess, "Copied tab\there");
    toWindow.Finish(); // drains the reports
    // The tab reaches the window as the two characters \t.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"AddLog 1 Copied tab\\there", "Finished"}));
}

TEST_F(ProgressThreadWindow, ReportsMadeOnTheMainThreadNeedNoEventLoop)
{
    FakeWindow window;
    int stateSeen = -2;
    ScriptedWorker worker([&](ScriptedWorker &self) { reportEverything(self, stateSeen); });
    worker.Reporting.Form = &window;
    worker.Execute(); // no event loop runs: Finish itself drains the reports
    EXPECT_EQ(window.calls, everythingReported);
    EXPECT_EQ(stateSeen, qv::StepRunning);
}

TEST_F(ProgressThreadWindow, WaitingOnTheMainThreadServesTheWorkersCalls)
{
    FakeWindow window;
    ScriptedWorker worker([](ScriptedWorker &self) {
        self.Log(qv::LogDetail, "from the worker");
        self.Finish();
    });
    worker.Reporting.Form = &window;
    qv::TWorkerRunner runner(worker);
    runner.Start();
    runner.WaitFor(); // no event loop: WaitFor itself must run the calls
    EXPECT_EQ(window.calls, (std::vector<std::string>{"AddLog -1 from the worker", "Finished"}));
}

TEST_F(ProgressThreadWindow, AnErrorLeavingTheWorkIsLoggedAndFinishesTheRun)
{
    FakeWindow window;
    // An exception leaving Execute is reported as an error line followed by Finished, and is kept
    // as the runner's fatal error.
    ScriptedWorker worker([](ScriptedWorker &) { throw qv::Exception("disk full"); });
    worker.Reporting.Form = &window;
    qv::TWorkerRunner runner(worker);
    runner.Start();
    runner.WaitFor();
    EXPECT_EQ(runner.FatalError(), "disk full");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"AddLog 2 disk full", "Finished"}));
}

// A window slower than the worker: it drains on its own timer and takes its
// time over every batch, while the worker reports as fast as it can.
class SlowWindow : public qv::TXProgressView {
public:
    void AddLog(qv::TLogLevel, const std::string &text) override { lines.push_back(text); }
    void AddBlankLine() override { lines.emplace_back(); }
    void ClearLog() override { lines.clear(); }
    void SetStepState(int, qv::TStepState) override {}
    void SetStepText(int, const std::string &text) override { stepText = text; }
    void Finished() override { finished = true; }

    void drainSlowly()
    {
        // Counts only drains that found reports, so the worker can wait for a batch to be taken.
        if (DrainReports() > 0)
            ++batches;
        // The sleep makes each drain slow, so reports pile up between drains.
        std::this_thread::sleep_for(2ms);
    }

    std::vector<std::string> lines;
    std::string stepText;
    // Atomic because the worker thread reads it while the main thread's timer raises it.
    std::atomic<int> batches{0};
    bool finished = false;
};

TEST_F(ProgressThreadWindow, ASlowWindowGetsEveryReportInOrder)
{
    constexpr int Chunks = 20;
    constexpr int Lines = Chunks * 1000;
    SlowWindow window;
    ScriptedWorker worker([&window](ScriptedWorker &self) {
        for (int i = 0; i < Lines; ++i) {
            self.Log(qv::LogDetail, "line " + std::to_string(i));
            self.SetStepText(0, std::to_string(i + 1));
            // Now and then the worker lets a batch go, so posting and draining overlap.
            if ((i + 1) % 1000 == 0)
                while (window.batches < (i + 1) / 1000)
                    std::this_thread::sleep_for(100us);
        }
        self.Finish();
    });
    worker.Reporting.Form = &window;
    QTimer timer;
    // The window drains only from this timer, every millisecond, on the main thread.
    QObject::connect(&timer, &QTimer::timeout, [&window] { window.drainSlowly(); });
    timer.start(1);
    qv::TWorkerRunner runner(worker);
    runner.Start();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // processEvents drives the timer, and the deadline turns a hang into a failure.
    while (!window.finished && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    runner.WaitFor();

    ASSERT_TRUE(window.finished);
    // All 20000 lines came through in order, none dropped or doubled.
    ASSERT_EQ(window.lines.size(), size_t(Lines));
    for (int i = 0; i < Lines; ++i)
        ASSERT_EQ(window.lines[i], "line " + std::to_string(i));
    EXPECT_EQ(window.stepText, std::to_string(Lines));
    // Each chunk of 1000 lines waited for a batch, so there are at least 20.
    EXPECT_GE(window.batches, Chunks);
}

TEST(WorkerRunner, DestroyingTheRunnerStopsTheWorkBeforeTheWorkerGoes)
{
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    ScriptedWorker worker([&](ScriptedWorker &self) {
        started = true;
        try {
            for (;;) {
                self.CheckAborted();
                std::this_thread::sleep_for(1ms);
            }
        } catch (const qv::Exception &) {
            stopped = true;
            throw;
        }
    });
    {
        // The runner goes out of scope while the work still loops, and its end must stop the work
        // before the worker is checked.
        qv::TWorkerRunner runner(worker);
        runner.Start();
        while (!started)
            std::this_thread::sleep_for(1ms);
    }
    // The work saw the abort and rethrew it, and the worker is left terminated.
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(worker.Terminated());
}

} // namespace
