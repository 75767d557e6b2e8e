/*
 * Tests XExecuteWithProgress and the TXProgressForm window it keeps open around a worker thread:
 * aborting, closing, the log list and log file, step states, and prompts shown on the window's
 * thread. Each test scripts a ScriptedWorker, whose Execute runs a lambda on the worker's thread,
 * and a Driver. Every 2 ms the Driver polls the active modal widget on the GUI thread and runs its
 * steps in order while the modal loop of XExecuteWithProgress runs. Lambdas and steps run on
 * different threads, so they coordinate through atomics. Deadline aborts the process if a test
 * hangs, and the Driver rescues a window still open after ten seconds by aborting it.
 */
#include "support/gui/GuiHarness.h"
#include "support/TestSupport.h"

#include "framework/gui/ExecuteWithProgress.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ProgressForm.h"
#include "framework/gui/ProgressLogModel.h"
#include "framework/worker/ProgressThread.h"
#include "platform/Exception.h"
#include "platform/FileError.h"

#include <QCheckBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// A worker whose work is given by the test; it finishes without the pause.
class ScriptedWorker : public TXProgressThread {
public:
    // With an empty work function, Execute does nothing, and the run ends at once.
    explicit ScriptedWorker(std::function<void(ScriptedWorker &)> work = {}) : work_(std::move(work))
    {
        // The pause before finishing is replaced by one that returns at once, so finished runs
        // cost no waiting.
        SetFinishPause([](std::chrono::milliseconds) {});
    }
    void Execute() override
    {
        if (work_)
            work_(*this);
    }

private:
    std::function<void(ScriptedWorker &)> work_;
};

// Ends the whole test process when a test has not finished in time: a
// deadlock blocks the window's thread, where no timer of the test can fire.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit)
        : watcher_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return over_; })) {
                  std::fprintf(stderr, "deadlock: the test did not end within %llds\n",
                               static_cast<long long>(limit.count()));
                  // The process is aborted rather than a failure recorded, because a blocked
                  // window thread would never return to the test.
                  std::abort();
              }
          })
    {
    }
    ~Deadline()
    {
        {
            const std::lock_guard lock(mutex_);
            // over_ is set under the lock, so the watcher cannot test the predicate and start
            // waiting in between and miss the notification.
            over_ = true;
        }
        done_.notify_all();
        // Joined before destruction, since destroying a joinable std::thread calls std::terminate.
        watcher_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    // Declared last, so the thread starts only after the mutex, the condition variable and over_
    // are constructed.
    std::thread watcher_;
};

const TStringList &levelNames()
{
    // Static, so the pointer that options() stores in LevelPrefixes stays valid for every form
    // built from it.
    static const TStringList names{"Started", "", "ERROR!", "Started", "", "ERROR!"};
    return names;
}

TProgressOptions options()
{
    TProgressOptions o;
    // Two steps, indexes 0 and 1, which the workers set through SetStepState; AllStepsOk needs
    // both done.
    o.Steps = {"Sources", "Actions"};
    o.LevelPrefixes = &levelNames();
    return o;
}

// One step of driving the open window: action runs once when holds.
struct Step {
    std::function<bool(TXProgressForm &)> when;
    std::function<void(TXProgressForm &)> then;
};

// Drives the progress window that opens next through the steps, in order,
// each as soon as its condition holds. A window still open after the steps
// and the deadline fails the test and is aborted and closed, so a window that
// does not close by itself never hangs the test.
class Driver : public QObject {
public:
    explicit Driver(std::vector<Step> steps = {}) : steps_(std::move(steps))
    {
        // started_ measures the ten seconds after which poll stops waiting for the window to close
        // by itself.
        started_.start();
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        // The 2 ms timer fires inside any event loop of the GUI thread, including the modal loop
        // and a message box's own loop.
        timer_.start(2);
    }
    bool sawWindow = false;

private:
    void poll()
    {
        // Only a visible TXProgressForm that is the active modal widget counts. While a box is
        // open above it, the cast fails and the steps wait.
        auto *form = qobject_cast<TXProgressForm *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        sawWindow = true;
        // Counted before it runs: a step may open a box whose loop polls again.
        while (next_ < steps_.size() && steps_[next_].when(*form))
            steps_[next_++].then(*form);
        // For ten seconds after the Driver was built, the window is left to the steps.
        if (started_.elapsed() < 10000)
            return;
        // The failure is reported once; later polls keep aborting without adding failures.
        if (!rescued_)
            ADD_FAILURE() << "the progress window is still open";
        rescued_ = true;
        // AbortClick is repeated on every poll after the limit until the window goes away.
        form->AbortClick();
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer started_;
    bool rescued_ = false;
};

// Holds on the first poll that sees the window.
bool always(TXProgressForm &)
{
    return true;
}

// The abort button reads OK once the run has ended; steps that read the final state wait for this.
bool showsOk(TXProgressForm &form)
{
    return form.AbortButton()->text() == "OK";
}

void click(TXProgressForm &form)
{
    form.AbortButton()->click();
}

// The row texts as the window's log model holds them, prefixes included.
std::vector<std::string> rowTexts(const TXProgressForm &form)
{
    std::vector<std::string> texts;
    for (int i = 0; i < form.LogModel()->Count(); ++i)
        texts.push_back(form.LogModel()->Row(i).Text);
    return texts;
}

// The lines of a log file without their date and time.
std::vector<std::string> fileMessages(const std::filesystem::path &file)
{
    std::vector<std::string> messages;
    // A missing file reads as no lines, which the cases without a written log expect.
    if (!std::filesystem::exists(file))
        return messages;
    TStringList lines;
    lines.SetText(qvtest::readFile(file));
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string &line = lines[i];
        // Removes a leading date and time: digits with slashes, dots or dashes, a space, digits
        // with colons, an optional AM or PM, and a space. Only the first match is replaced.
        static const std::regex dateTime("^[0-9/.-]+ [0-9:]+( ?[AaPp][Mm])? ");
        messages.push_back(std::regex_replace(line, dateTime, "", std::regex_constants::format_first_only));
    }
    return messages;
}

// One line each of detail, success and error, then an empty detail line. The cases below show the
// empty line in the file but never as a row.
void logEveryLevel(ScriptedWorker &self)
{
    self.Log(LogDetail, "scanning");
    self.Log(LogSuccess, "copied a.txt");
    self.Log(LogError, "cannot copy b.txt");
    self.Log(LogDetail, "");
}

class ProgressFormTest : public ::testing::Test {
protected:
    // Thirty seconds per test, well above the Driver's ten-second rescue, so a window that merely
    // stays open fails normally before the process is aborted.
    Deadline deadline{30s};
    qvtest::TempDir dir;
    // Inside the test's own temporary directory, so each test starts with no log file.
    std::string logFile = (dir / "job.log").string();
};

} // namespace

TEST_F(ProgressFormTest, AbortStopsTheRunAndItsItemAtOnce)
{
    std::atomic<bool> childAborted{false};
    ScriptedWorker job([&](ScriptedWorker &self) {
        // The child worker gets the parent's Reporting, so its lines go into the same window.
        ScriptedWorker item([](ScriptedWorker &me) {
            // Ten thousand lines first, so the abort arrives while the list is full; then it loops
            // until CheckAborted throws.
            for (int i = 0; i < 10000; ++i)
                me.Log(LogDetail, "line " + std::to_string(i));
            for (;;) {
                me.CheckAborted();
                std::this_thread::sleep_for(1ms);
            }
        });
        item.Reporting = self.Reporting;
        self.SetStepState(0, StepRunning);
        try {
            // The scope links item to job for the call. The test expects the job's abort to
            // terminate item as well.
            const TChildThreadScope scope(self, item);
            item.Execute();
        } catch (const Exception &) {
            childAborted = item.Terminated();
            self.FailSteps(0, 0, 1, "");
            // Rethrown so that the job's run ends in failure and XExecuteWithProgress returns
            // false.
            throw;
        }
    });
    TProgressOptions o = options();
    o.LogFile = logFile;
    std::vector<std::string> rows;
    // The first step clicks Abort once all ten thousand lines are in the list. The second waits
    // for OK, records the rows and closes.
    Driver driver({
        {[](TXProgressForm &f) { return f.LogModel()->Count() >= 10000; }, click},
        {showsOk,
         [&](TXProgressForm &f) {
             rows = rowTexts(f);
             click(f);
         }},
    });
    EXPECT_FALSE(XExecuteWithProgress("Running job Nightly", job, o));
    EXPECT_TRUE(childAborted);
    // 10000 lines plus the final "ERROR! Aborted" row; the file holds the same count.
    ASSERT_EQ(rows.size(), 10001u);
    EXPECT_EQ(rows.front(), "line 0");
    EXPECT_EQ(rows.back(), "ERROR! Aborted");
    EXPECT_EQ(fileMessages(logFile).size(), 10001u);
    // After the run, the worker's Reporting.Form is reset to null.
    EXPECT_EQ(job.Reporting.Form, nullptr) << "the worker no longer reports to the freed window";
}

TEST_F(ProgressFormTest, LogModeFileAndSuspendedLoggingDecideWhatIsWrittenAndShown)
{
    struct Case {
        const char *name;
        int logMode;
        bool logFile;
        bool suspended;
        std::vector<std::string> rows;
        std::vector<std::string> file;
    };
    // LogMode 2 shows every line, 1 only errors and 0 none. The file gets the shown lines plus the
    // empty one. Without a file, rows lose the "ERROR! " prefix. Suspended logging empties the
    // list but not the file.
    const std::vector<Case> cases = {
        {"every line", 2, true, false, {"scanning", "copied a.txt", "ERROR! cannot copy b.txt"},
         {"scanning", "copied a.txt", "ERROR! cannot copy b.txt", ""}},
        {"errors only", 1, true, false, {"ERROR! cannot copy b.txt"}, {"ERROR! cannot copy b.txt", ""}},
        {"no lines", 0, true, false, {}, {}},
        {"no log file: rows without prefix", 2, false, false, {"scanning", "copied a.txt", "cannot copy b.txt"}, {}},
        {"suspended logging", 2, true, true, {}, {"scanning", "copied a.txt", "ERROR! cannot copy b.txt", ""}},
    };
    for (const Case &c : cases) {
        // Removed before each case, so fileMessages reads only this case's lines.
        std::filesystem::remove(logFile);
        ScriptedWorker worker([](ScriptedWorker &self) {
            logEveryLevel(self);
            // With Steps cleared, Finish counts as success.
            self.Finish();
        });
        TProgressOptions o = options();
        o.Steps.clear();
        o.LogMode = c.logMode;
        o.LogFile = c.logFile ? logFile : "";
        o.SuspendLoggingChecked = c.suspended;
        // The window stays open after success, so the Driver can read the rows when OK shows.
        o.CloseOnSuccess = false;
        std::vector<std::string> rows;
        Driver driver({{showsOk, [&](TXProgressForm &f) {
                                 rows = rowTexts(f);
                                 click(f);
                             }}});
        EXPECT_TRUE(XExecuteWithProgress("Test", worker, o)) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(fileMessages(logFile), c.file) << c.name;
    }
}

// A log file that takes no line (a full disk) is said once in the run's list,
// naming the file and the reason, however many lines were lost; suspended
// logging does not hide it.
TEST_F(ProgressFormTest, ALogThatCannotBeWrittenIsSaidOnceInTheList)
{
    // The expected notice names the log file and the system text for ENOSPC, the error a write to
    // /dev/full gives.
    const std::string notice =
        "ERROR! The log file could not be written (" + logFile + "): " + SystemErrorText(ENOSPC);
    struct Case {
        const char *name;
        bool full;
        bool suspended;
        size_t rows;
    };
    // Two rounds of logEveryLevel show six rows, three per round, or seven with the notice. With
    // logging suspended only the notice remains.
    for (const Case &c : {Case{"a writable log", false, false, 6}, Case{"a link to /dev/full", true, false, 7},
                          Case{"the link, logging suspended", true, true, 1}}) {
        std::filesystem::remove(logFile);
        if (c.full)
            std::filesystem::create_symlink("/dev/full", logFile);
        ScriptedWorker worker([](ScriptedWorker &self) {
            logEveryLevel(self);
            logEveryLevel(self);
            self.Finish();
        });
        TProgressOptions o = options();
        o.Steps.clear();
        o.LogFile = logFile;
        o.CloseOnSuccess = false;
        o.SuspendLoggingChecked = c.suspended;
        std::vector<std::string> rows;
        std::vector<int> levels;
        Driver driver({{showsOk, [&](TXProgressForm &f) {
                                 rows = rowTexts(f);
                                 for (int i = 0; i < f.LogModel()->Count(); ++i)
                                     levels.push_back(f.LogModel()->Row(i).Level);
                                 click(f);
                             }}});
        // A log that fails to write leaves the run's success unchanged.
        EXPECT_TRUE(XExecuteWithProgress("Test", worker, o)) << c.name << ": the run's result stays";
        EXPECT_EQ(std::count(rows.begin(), rows.end(), notice), c.full ? 1 : 0) << c.name;
        if (const auto found = std::find(rows.begin(), rows.end(), notice); found != rows.end()) {
            // rows and levels are filled in the same row order, so the notice's index in rows also
            // indexes its level.
            EXPECT_EQ(levels[found - rows.begin()], LogError) << c.name;
        }
        EXPECT_EQ(rows.size(), c.rows) << c.name << ": the lines are shown as before";
    }
}

TEST_F(ProgressFormTest, TheRunsOutcomeDecidesWhetherTheWindowClosesByItself)
{
    struct Case {
        const char *name;
        TStepState second;
        bool untickAutoClose;
        bool closesItself;
        bool result;
    };
    // Success closes the window by itself unless the option was unticked. A failed step keeps the
    // window open and makes the result false.
    for (const Case &c : {Case{"success", StepDone, false, true, true},
                          Case{"success, auto close unticked", StepDone, true, false, true},
                          Case{"a failed step", StepFailed, false, false, false}}) {
        std::atomic<bool> optionTicked{false};
        ScriptedWorker worker([&](ScriptedWorker &self) {
            self.SetStepState(0, StepDone);
            // The worker waits until the driver has unticked the option, so the change lands
            // before the run ends.
            while (c.untickAutoClose && !optionTicked)
                std::this_thread::sleep_for(1ms);
            self.SetStepState(1, c.second);
            self.Finish();
        });
        bool optionsHidden = false;
        // This stays true only if OK never showed to the driver, that is, if the window closed
        // itself.
        bool finishedByItself = true;
        // With no expectations set, any box that appears fails the test.
        qvtest::ScopedPrompts prompts; // ticking an option asks nothing
        std::vector<Step> steps;
        if (c.untickAutoClose)
            steps.push_back({always, [&](TXProgressForm &f) {
                                 // The click toggles the option from its state in options(), which
                                 // the cases treat as ticked.
                                 f.CloseOnSuccessOption()->click();
                                 optionTicked = true;
                             }});
        steps.push_back({showsOk, [&](TXProgressForm &f) {
                             finishedByItself = false;
                             // Once the run has ended, both options must be hidden.
                             optionsHidden = f.CloseOnSuccessOption()->isHidden() &&
                                             f.SuspendLoggingOption()->isHidden();
                             click(f);
                         }});
        Driver driver(steps);
        EXPECT_EQ(XExecuteWithProgress("Test", worker, options()), c.result) << c.name;
        EXPECT_EQ(finishedByItself, c.closesItself) << c.name;
        if (!c.closesItself) {
            EXPECT_TRUE(optionsHidden) << c.name;
        }
    }
}

TEST_F(ProgressFormTest, ACloseRequestAbortsAndTheWindowStaysUntilTheWorkerEnds)
{
    std::atomic<bool> cleaningUp{false};
    std::atomic<bool> windowSeen{false};
    std::atomic<bool> cleanedUp{false};
    ScriptedWorker worker([&](ScriptedWorker &self) {
        try {
            // The loop runs until the abort makes CheckAborted throw.
            for (;;) {
                self.CheckAborted();
                std::this_thread::sleep_for(1ms);
            }
        } catch (const Exception &) {
            // The clean-up lasts until the window's thread has looked, however
            // late a loaded machine lets it; a window that closed meanwhile is
            // never looked at, and the wait gives up.
            cleaningUp = true;
            // Fifteen seconds caps the wait if the window closes before the driver looks.
            const auto giveUp = std::chrono::steady_clock::now() + 15s;
            while (!windowSeen && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(1ms);
            cleanedUp = true;
            throw;
        }
    });
    bool visibleDuringCleanUp = false;
    // The first step sends a close request as soon as the window is seen. The second runs when the
    // worker has entered its clean-up.
    Driver driver({
        {always, [](TXProgressForm &f) { f.close(); }},
        {[&](TXProgressForm &) { return cleaningUp.load(); },
         [&](TXProgressForm &f) {
             // Still visible with the clean-up unfinished means the close request did not close
             // the window early.
             visibleDuringCleanUp = f.isVisible() && !cleanedUp;
             windowSeen = true;
         }},
    });
    EXPECT_FALSE(XExecuteWithProgress("Test", worker, options()));
    EXPECT_TRUE(worker.Terminated());
    EXPECT_TRUE(visibleDuringCleanUp);
    EXPECT_TRUE(cleanedUp) << "the window closed only after the worker ended";
}

TEST_F(ProgressFormTest, EscapeWhileRunningAborts)
{
    ScriptedWorker worker([](ScriptedWorker &self) {
        for (;;) {
            self.CheckAborted();
            std::this_thread::sleep_for(1ms);
        }
    });
    // reject is what Escape does on a dialog; it must abort like the button. OK is then clicked
    // once the run has ended.
    Driver driver({
        {always, [](TXProgressForm &f) { f.reject(); }},
        {showsOk, click},
    });
    EXPECT_FALSE(XExecuteWithProgress("Test", worker, options()));
    EXPECT_TRUE(worker.Terminated());
}

// Answers the abort question from a list and notes whether the run was
// held while it asked.
class AbortQuestion : public TUserPrompts {
public:
    // previous_ is initialised last, so SetPrompts installs this object after answers_ is filled.
    AbortQuestion(const TXProgressThread &worker, std::vector<int> answers)
        : worker_(worker), answers_(std::move(answers)), previous_(SetPrompts(this))
    {
    }
    ~AbortQuestion() override { SetPrompts(previous_); }
    int ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons) override
    {
        EXPECT_EQ(text, "Are you sure you want to abort the operation?");
        EXPECT_EQ(kind, TMessageKind::Confirmation);
        // Records whether the worker was suspended at the moment the question was asked.
        heldWhileAsking.push_back(worker_.Suspended());
        // at throws if the question comes more often than answers were given.
        return answers_.at(asked_++);
    }
    std::vector<bool> heldWhileAsking;

private:
    const TXProgressThread &worker_;
    std::vector<int> answers_;
    size_t asked_ = 0;
    TUserPrompts *previous_;
};

TEST_F(ProgressFormTest, AbortCanAskFirstWhileTheRunIsHeld)
{
    std::atomic<int> rounds{0};
    ScriptedWorker worker([&](ScriptedWorker &self) {
        for (;;) {
            self.CheckAborted();
            ++rounds;
            std::this_thread::sleep_for(1ms);
        }
    });
    TProgressOptions o = options();
    o.AbortWithoutConfirmation = false;
    // The first answer, No, lets the run go on; the second, Yes, aborts it.
    AbortQuestion question(worker, {ModalNo, ModalYes});
    int roundsAfterNo = 0;
    // Click once the work has begun, and note the rounds after No. Click again only after more
    // than two further rounds, which proves the run resumed. Then close at OK.
    Driver driver({
        {[&](TXProgressForm &) { return rounds > 0; }, click},
        {always, [&](TXProgressForm &) { roundsAfterNo = rounds; }},
        {[&](TXProgressForm &) { return rounds > roundsAfterNo + 2; }, click},
        {showsOk, click},
    });
    EXPECT_FALSE(XExecuteWithProgress("Test", worker, o));
    EXPECT_TRUE(worker.Terminated());
    // The run must not be left suspended after the Yes.
    EXPECT_FALSE(worker.Suspended());
    EXPECT_EQ(question.heldWhileAsking, (std::vector<bool>{true, true}));
}

// A message box the user reads on the window's thread runs a loop of its own;
// the worker keeps reporting meanwhile and the window keeps draining. The box
// stays open until done holds, or gives up after long enough for any load.
class SlowReader : public TUserPrompts {
public:
    explicit SlowReader(std::function<bool()> done) : done_(std::move(done)) {}
    int ShowMessageDialog(const std::string &, TMessageKind, TMessageButtons) override
    {
        // A nested loop on the GUI thread, as a real modal box runs. The Driver's timer and the
        // form's draining still run inside it.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done_())
                loop.quit();
        });
        check.start(2);
        // Eight seconds caps the wait when rows never arrive.
        QTimer::singleShot(8000, &loop, &QEventLoop::quit);
        loop.exec();
        return ModalOk;
    }

private:
    std::function<bool()> done_;
};

TEST_F(ProgressFormTest, AMessageBoxWhileTheWorkerLogsBlocksNeither)
{
    std::atomic<int> logged{0};
    std::atomic<bool> boxRead{false};
    // Logs until the box was read, however late a loaded machine lets the
    // window's thread open it.
    ScriptedWorker worker([&](ScriptedWorker &self) {
        while (!boxRead) {
            self.CheckAborted();
            self.Log(LogDetail, "line " + std::to_string(logged));
            ++logged;
            std::this_thread::sleep_for(2ms);
        }
        self.SetStepState(0, StepDone);
        self.SetStepState(1, StepDone);
        self.Finish();
    });
    int rowsBefore = -1, rowsAfter = -1;
    const TXProgressForm *shown = nullptr;
    // Done once the list holds more rows than when the box opened.
    SlowReader reader([&] { return shown->LogModel()->Count() > rowsBefore; });
    TUserPrompts *previous = SetPrompts(&reader);
    // Once more than ten lines are logged, the step opens the box; rowsBefore is taken first so
    // done_ has a base.
    Driver driver({{[&](TXProgressForm &) { return logged > 10; }, [&](TXProgressForm &f) {
                             shown = &f;
                             rowsBefore = f.LogModel()->Count();
                             // This runs SlowReader's loop and returns after new rows arrive or
                             // the cap passes.
                             qv::ShowErrorMessage("Something to read");
                             rowsAfter = f.LogModel()->Count();
                             // Ends the worker's loop, which then completes both steps and
                             // finishes.
                             boxRead = true;
                         }}});
    EXPECT_TRUE(XExecuteWithProgress("Test", worker, options()));
    // Restored before reader goes out of scope.
    SetPrompts(previous);
    EXPECT_GT(rowsAfter, rowsBefore) << "lines kept arriving while the box was open";
}

TEST_F(ProgressFormTest, AWorkerThatThrowsEndsWithAnErrorRow)
{
    ScriptedWorker worker([](ScriptedWorker &self) {
        self.SetStepState(0, StepRunning);
        throw Exception("disk full");
    });
    std::vector<std::string> rows;
    Driver driver({{showsOk, [&](TXProgressForm &f) {
                             rows = rowTexts(f);
                             click(f);
                         }}});
    EXPECT_FALSE(XExecuteWithProgress("Test", worker, options()));
    // With no log file, the exception's message is the only row and carries no prefix.
    EXPECT_EQ(rows, std::vector<std::string>{"disk full"});
}

TEST_F(ProgressFormTest, AWorkerThatEndsAtOnceNeverHangsTheWindow)
{
    ScriptedWorker worker([](ScriptedWorker &self) { self.Finish(); });
    TProgressOptions o = options();
    o.Steps.clear();
    EXPECT_TRUE(XExecuteWithProgress("Test", worker, o)) << "no steps count as all done";
}

void pressEnter(TXProgressForm &form)
{
    // Falls back to the form itself when no child has focus.
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Return);
}

// Enter leaves a running window alone and closes a finished one; the whole
// text of a line or step text too long for the window is in its tool tip.
TEST_F(ProgressFormTest, EnterClosesTheFinishedWindowAndToolTipsShowWholeTexts)
{
    // Both texts are far wider than the window, so they are cut in view and whole only in the tool
    // tips.
    const std::string line = "Failed to copy /home/bob/" + std::string(150, 'x') + ".txt";
    const std::string stepText = "Connection refused by mail.example.org: " + std::string(100, 'y');
    std::atomic<bool> goOn{false};
    ScriptedWorker worker([&](ScriptedWorker &self) {
        // The worker waits, so the first Enter is pressed while the run is still going.
        while (!goOn)
            std::this_thread::sleep_for(1ms);
        self.Log(LogError, line);
        self.SetStepState(0, StepFailed);
        self.SetStepText(0, stepText);
        self.Finish();
    });
    bool runningAfterEnter = false;
    QString lineTip, stepTip;
    Driver driver({
        {always,
         [&](TXProgressForm &f) {
             pressEnter(f);
             // A worker still attached and not terminated means Enter did not abort.
             runningAfterEnter = f.Worker() && !worker.Terminated();
             goOn = true;
         }},
        {showsOk,
         [&](TXProgressForm &f) {
             QTreeView *list = f.LogList();
             // Column 2 is the Message column; the tip is taken at the centre of the first row's
             // cell.
             lineTip = qvtest::toolTipAt(list->viewport(),
                                         list->visualRect(list->model()->index(0, 2)).center());
             const QList<QLabel *> labels = f.findChildren<QLabel *>();
             // The step label is found by its full text; if none matches, stepTip stays empty and
             // the check fails.
             const auto step = std::find_if(labels.begin(), labels.end(), [&](QLabel *label) {
                 return label->text().toStdString() == stepText;
             });
             if (step != labels.end())
                 stepTip = qvtest::toolTipAt(*step, (*step)->rect().center());
             pressEnter(f);
         }},
    });
    // False because step 0 ended failed.
    EXPECT_FALSE(XExecuteWithProgress("Test", worker, options()));
    EXPECT_TRUE(runningAfterEnter) << "Enter does not abort a run";
    EXPECT_FALSE(worker.Terminated());
    EXPECT_EQ(lineTip.toStdString(), line);
    EXPECT_EQ(stepTip.toStdString(), stepText);
}

TEST_F(ProgressFormTest, StepStatesBeyondTheImagesAndStepsOutOfRangeAreIgnored)
{
    TXProgressForm form(options());
    form.SetStepState(0, StepDone);
    // A state equal to the number of images is one past the last and must be ignored.
    form.SetStepState(0, static_cast<TStepState>(ProgressStateImages().size()));
    // Only steps 0 and 1 exist, so index 2 is ignored, as is text for index 5.
    form.SetStepState(2, StepDone);
    form.SetStepText(1, "3 files");
    form.SetStepText(5, "nowhere");
    EXPECT_EQ(form.GetStepState(0), StepDone);
    EXPECT_EQ(form.GetStepState(1), StepNotSet);
    EXPECT_EQ(form.GetStepState(2), StepNotSet);
    EXPECT_EQ(form.GetStepText(1), "3 files");
    EXPECT_EQ(form.GetStepText(5), "");
    EXPECT_FALSE(form.AllStepsOk());
    form.SetStepState(1, StepDone);
    EXPECT_TRUE(form.AllStepsOk());
}

TEST_F(ProgressFormTest, TheLogListHasItsThreeColumns)
{
    TXProgressForm form(options());
    const QAbstractItemModel *model = form.LogList()->model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Message");
    // The first column is fixed at 20 pixels; the time column is at least 120.
    EXPECT_EQ(form.LogList()->header()->sectionSize(0), 20);
    EXPECT_GE(form.LogList()->header()->sectionSize(1), 120);
    EXPECT_EQ(form.AbortButton()->text(), "Abort");

    TProgressOptions noList = options();
    noList.ShowLogList = false;
    TXProgressForm plain(noList);
    EXPECT_EQ(plain.LogList(), nullptr);
    EXPECT_EQ(plain.SuspendLoggingOption(), nullptr);
    // Without the list the window is narrower.
    EXPECT_LT(plain.width(), form.width());
}

TEST_F(ProgressFormTest, TheMessageColumnShowsAPathWithoutResizing)
{
    TXProgressForm form(options());
    form.show();
    // Processing events lets the layout settle before the widths are measured.
    QCoreApplication::processEvents();
    const QTreeView *list = form.LogList();
    const QString line = "Copied /home/bob/in/prices.csv to /home/bob/out/";
    // The message column is at least as wide as a typical copy line, without the user resizing it.
    EXPECT_GE(list->header()->sectionSize(2), list->fontMetrics().horizontalAdvance(line));
    EXPECT_LE(list->geometry().right(), form.rect().right()) << "the list stays inside the window";
}
