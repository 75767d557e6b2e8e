#pragma once

#include "framework/files/LogFile.h"
#include "framework/worker/ProgressView.h"
#include "platform/StringList.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qv {

// Where a worker's reports go; a job run hands its own to each item worker.
struct TReportSettings {
    std::string LogFile;                        // empty: no log file
    // LogFile held open, shared by a run and its item workers and written on
    // a thread of its own (Finish waits for it); none: the file is opened for
    // each line.
    std::shared_ptr<LogFileAppender> OpenLog;
    int LogMode = 2;                            // see LogModeAllows
    const TStringList *LevelPrefixes = nullptr; // not owned
    TXProgressView *Form = nullptr;             // not owned; none: report to LogFile
};

// The base of every piece of work that reports progress: the job run, every
// source and action worker, the account tests.
//
// A worker is configured (Reporting), then either run on a thread of its own
// under a progress window (TWorkerRunner) or its Execute is called directly:
// the unattended run calls the job's Execute on the main thread, and a job
// calls each item worker's Execute on its own thread.
//
// Reports (Log, ClearLog and the step calls) are posted to Form without
// waiting for it, in the order they are made. Without a Form, Log and ClearLog
// work on LogFile directly. The worker keeps the step states it reported, so
// asking for one needs no answer from the window. The report calls belong to
// the thread that runs Execute.
//
// Abort and pause are cooperative: Terminate and Suspend only set flags (on the
// current child worker too), and the work stops or waits at its next
// CheckAborted. Execute should call CheckAborted between steps of its work.
class TXProgressThread {
public:
    TXProgressThread();
    virtual ~TXProgressThread() = default;
    TXProgressThread(const TXProgressThread &) = delete;
    TXProgressThread &operator=(const TXProgressThread &) = delete;

    // Configuration, set before the work runs.
    TReportSettings Reporting;

    // The work itself.
    virtual void Execute() = 0;

    // From any thread, typically the window's Abort button; each acts on the
    // current child worker first, then on this one.
    virtual void Terminate();
    // Pauses the work at its next CheckAborted until as many Resume calls.
    virtual void Suspend();
    virtual void Resume();
    bool Terminated() const { return terminated_; }
    bool Suspended() const;
    // Whether the work is waiting in CheckAborted for Resume right now.
    bool Paused() const;

    // Waits while suspended, then throws qv::Exception with the translation of
    // "Aborted" when terminated.
    void CheckAborted();

    // The item worker running inside this one, which Terminate, Suspend and
    // Resume reach too. Set it with TChildThreadScope so that it is cleared
    // before the child is freed. A child set after Terminate is terminated.
    void SetChildThread(TXProgressThread *child);
    TXProgressThread *ChildThread() const;

    // The entry of LevelPrefixes at level, empty when there is none.
    virtual std::string GetLevelPrefix(TLogLevel level) const;
    // One log line; an empty text is a blank line. Control characters in
    // text are shown escaped.
    virtual void Log(TLogLevel level, const std::string &text);
    // Whether a line at level goes anywhere (a window, or a log file whose
    // mode keeps it): a scan logs every file, and need not make the lines
    // nobody sees.
    bool Logs(TLogLevel level) const
    {
        return Reporting.Form || (!Reporting.LogFile.empty() && LogModeAllows(Reporting.LogMode, level));
    }
    // Empties the log (a missing log file stays missing).
    virtual void ClearLog();
    // The step's state as this worker reported it to its window; StepNotSet
    // without a window.
    TStepState GetStepState(int step) const;
    // Reported to the window; nothing without one.
    virtual void SetStepState(int step, TStepState state);
    virtual void SetStepText(int step, const std::string &text);
    // SetStepText with a number, whose text is made only when a window
    // receives it: a scan counts every file.
    void SetStepNumber(int step, int number)
    {
        if (Reporting.Form)
            SetStepText(step, std::to_string(number));
    }
    // The rows firstFailed..lastFailed failed (with text as their text when
    // there is one); every later row up to lastStep that was never set is skipped.
    void FailSteps(int firstFailed, int lastFailed, int lastStep, const std::string &text);
    // Pauses (500 ms) so the last report can be seen, then tells the window
    // that the run is over, on the main thread after it drained every report,
    // and waits for it.
    virtual void Finish();

    // Replaces Finish's sleep (tests pass one that does not wait).
    using TPause = std::function<void(std::chrono::milliseconds)>;
    void SetFinishPause(TPause pause);

private:
    void writeLogLine(TLogLevel level, const std::string &text) const;
    void clearLogFile();
    // Log's line, its text as shown, to the window or the file.
    void report(TLogLevel level, const std::string &text);

    mutable std::mutex stateMutex_; // child, suspension
    std::condition_variable resumed_;
    TXProgressThread *child_ = nullptr;
    int suspendCount_ = 0;
    bool paused_ = false;
    std::atomic<bool> terminated_{false};
    std::map<int, TStepState> steps_;
    TPause pause_;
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
