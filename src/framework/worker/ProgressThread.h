#pragma once

#include "platform/StringList.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qv {

// Step states; each is also the index of its image in the progress window.
enum TStepState : int {
    StepNotSet = -1,
    StepRunning = 0,
    StepDone = 1,
    StepFailed = 2,
    StepCleanupRunning = 3, // clean-up after a failure
    StepCleanupDone = 4,
    StepSkipped = 5,
};

// Log levels the program uses; 0 and up also index a worker's LevelPrefixes.
enum TLogLevel : int {
    LogDetail = -1,
    LogSuccess = 1,
    LogError = 2,
};

// Whether a line of this level reaches the log under a log mode: 0 nothing,
// 1 errors only, 2 every line.
bool LogModeAllows(int logMode, int level);

// A log file's line: the current date and time (short date format, long time
// format), a blank, then the prefix and a blank when there is a prefix, then
// the text. The progress window writes its lines the same way.
std::string LogLineText(const std::string &prefix, const std::string &text);

// What a worker reports to while it runs under a window. The progress window
// implements it; the worker calls it only on the main thread, one call at a
// time, and waits for each call to return.
class TXProgressView {
public:
    virtual ~TXProgressView() = default;
    // A line with text (the window applies its own log-file rule and list).
    virtual void AddLog(int level, const std::string &text) = 0;
    // A log line without text.
    virtual void AddBlankLine() = 0;
    virtual void ClearLog() = 0;
    // -1 for a step the window does not have.
    virtual int GetStepState(int step) = 0;
    virtual void SetStepState(int step, int state) = 0;
    virtual void SetStepText(int step, const std::string &text) = 0;
    // The run is over (after Finish's pause).
    virtual void Finished() = 0;
};

// The base of every piece of work that reports progress: the job run, every
// source and action worker, the account tests.
//
// A worker is configured (LogFile, LogMode, LevelPrefixes, Form), then either
// started on a thread of its own under a progress window (Start) or its Execute
// is called directly: the unattended run calls the job's Execute on the main
// thread, and a job calls each item worker's Execute on its own thread.
//
// Reports (Log, ClearLog and the step calls) go to Form on the main thread while
// the worker waits; a call made on the main thread, or in a process without a
// QCoreApplication, runs at once. Without a Form, Log and ClearLog work on
// LogFile directly.
//
// Abort and pause are cooperative: Terminate and Suspend only set flags (on the
// current child worker too), and the work stops or waits at its next
// CheckAborted. Execute should call CheckAborted between steps of its work.
//
// The owner frees the worker; a started worker must have ended (WaitFor) before
// the derived object is destroyed.
class TXProgressThread {
public:
    TXProgressThread();
    virtual ~TXProgressThread();
    TXProgressThread(const TXProgressThread &) = delete;
    TXProgressThread &operator=(const TXProgressThread &) = delete;

    // Configuration, set before the work runs.
    std::string LogFile;                         // empty: no log file
    int LogMode = 2;                             // see LogModeAllows
    const TStringList *LevelPrefixes = nullptr;  // not owned
    TXProgressView *Form = nullptr;              // not owned; none: report to LogFile

    // The work itself.
    virtual void Execute() = 0;

    // Runs Execute on a new thread. An exception that leaves Execute there is
    // logged at error level and the run is finished, so a window never waits
    // for a run that is gone; FatalError() keeps its message.
    void Start();
    // Waits for the thread Start began (returns at once when there is none).
    // On the main thread it keeps running the worker's calls meanwhile.
    void WaitFor();
    std::string FatalError() const;

    // From any thread, typically the window's Abort button; each acts on the
    // current child worker first, then on this one.
    virtual void Terminate();
    // Pauses the work at its next CheckAborted until as many Resume calls.
    virtual void Suspend();
    virtual void Resume();
    bool Terminated() const { return terminated_; }
    bool Suspended() const;

    // Waits while suspended, then throws qv::Exception with the translation of
    // "Aborted" when terminated.
    void CheckAborted();

    // The item worker running inside this one, which Terminate, Suspend and
    // Resume reach too. Set it with TChildThreadScope so that it is cleared
    // before the child is freed. A child set after Terminate is terminated.
    void SetChildThread(TXProgressThread *child);
    TXProgressThread *ChildThread() const;

    // The entry of LevelPrefixes at level, empty when there is none.
    virtual std::string GetLevelPrefix(int level) const;
    // One log line; an empty text is a blank line.
    virtual void Log(int level, const std::string &text);
    // Empties the log (a missing log file stays missing).
    virtual void ClearLog();
    // The step's state as the window holds it; -1 without a window.
    int GetStepState(int step);
    // Forwarded to the window; nothing without one.
    virtual void SetStepState(int step, int state);
    virtual void SetStepText(int step, const std::string &text);
    // The rows firstFailed..lastFailed failed (with text as their text when
    // there is one); every later row up to lastStep that was never set is skipped.
    void FailSteps(int firstFailed, int lastFailed, int lastStep, const std::string &text);
    // Pauses (500 ms) so the last report can be seen, then tells the window
    // that the run is over.
    virtual void Finish();

    // Replaces Finish's sleep (tests pass one that does not wait).
    using TPause = std::function<void(std::chrono::milliseconds)>;
    void SetFinishPause(TPause pause);

private:
    void runThread();
    // Runs call on the main thread under the hand-over lock while this thread waits.
    void callMainThread(const std::function<void()> &call);
    void writeLogLine(int level, const std::string &text) const;

    std::mutex callMutex_;        // one window call at a time
    mutable std::mutex stateMutex_; // child, suspension, fatal error
    std::condition_variable resumed_;
    TXProgressThread *child_ = nullptr;
    int suspendCount_ = 0;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> ended_{false};
    std::string fatalError_;
    TPause pause_;
    std::thread thread_;
};

// Makes child the ChildThread of parent for the life of the scope. Declare it
// after the child so that the child is cleared before it is freed.
class TChildThreadScope {
public:
    TChildThreadScope(TXProgressThread &parent, TXProgressThread &child) : parent_(parent)
    {
        parent_.SetChildThread(&child);
    }
    ~TChildThreadScope() { parent_.SetChildThread(nullptr); }
    TChildThreadScope(const TChildThreadScope &) = delete;
    TChildThreadScope &operator=(const TChildThreadScope &) = delete;

private:
    TXProgressThread &parent_;
};

} // namespace qv
