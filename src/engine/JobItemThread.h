#pragma once

#include "engine/ThreadWithFileFilter.h"

#include <functional>
#include <string>

namespace qv {

// What an item worker reaches of the job run it belongs to; the job's run
// thread implements it.
class TJobRun {
public:
    virtual ~TJobRun() = default;
    // An item logged an error: the run ends with minor errors.
    virtual void SetMinorError() = 0;
};

// The base of every source and action worker. In a job the job thread calls
// Init, LoadFromValues and Execute in its own thread; only an editor's test run
// (Standalone) starts a worker on a thread of its own under a window.
class TJobItemThread : public TThreadWithFileFilter {
public:
    // job: the run the item belongs to; nullptr for a test run.
    explicit TJobItemThread(TJobRun *job);

    // The item's type number within its list; -1 until set up.
    int ItemType = -1;
    TJobRun *Job;

    void Execute() override {}
    // Error lines also mark the job's minor error.
    void Log(TLogLevel level, const std::string &text) override;
    // Per-kind defaults, before the item's values are loaded.
    virtual void Init() {}
    // Step rows belong to the test run's window: inside a job these do
    // nothing, so the job's own rows stay as the job sets them.
    void SetStepState(int step, TStepState state) override;
    void SetStepText(int step, const std::string &text) override;
    // Reads the item's values and ends in the kind's set-up.
    virtual void LoadFromValues(const TStringList &values, const TStringList &constants) = 0;
    // Only a test run tells its window that it ended.
    void Finish() override;

    // The set-up every kind's own set-up ends in.
    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType);

    // One file's result line: "<done> <object>", or at error level
    // "Failed to <verb> <object> <error>" with the last system error when
    // errorText is empty.
    void LogOperation(bool ok, const std::string &done, const std::string &verb, const std::string &object,
                      const std::string &errorText);
    // A test run's result on the file's record: ExecutionResult "1" or "0"
    // and, on failure, ExecutionMessage (message or the last system error;
    // never written empty).
    static void SetExecutionResult(TFileRecord &record, bool ok, const std::string &message);
    // The failure rule every item worker follows: runs work and returns true
    // when it ends normally. An exception leaving work carries the cleaned
    // message (CleanErrorMessage) on: inside a job run it is rethrown as
    // qv::Exception, so it ends the run; in a test run it is logged at error
    // level after logPrefix (the bare message stays for failed and the
    // rethrow), handed to failed (which marks the step rows), and false
    // returned.
    bool RunGuarded(const std::function<void()> &work, const std::function<void(const std::string &)> &failed,
                    const std::string &logPrefix = "");
    // Waits seconds in steps of 100 ms, raising "Aborted" when the run is
    // aborted meanwhile.
    void Delay(int seconds);
};

// The base of the sources that gather files through the file filter.
class TSourceThread : public TJobItemThread {
public:
    using TJobItemThread::TJobItemThread;
};

} // namespace qv
