#pragma once

#include <functional>

namespace qv {

class TXProgressThread;

// A stop asked from outside the program (a signal: cron at shutdown,
// `timeout`, Ctrl+C, a log-out) for the job runs in progress. Each run is
// registered for the time of its work; a stop aborts every one as the
// progress window's Abort does, so that its log lines and its result are
// those of an aborted run.

// Registers run as in progress for the life of the scope; declare it inside
// the run's work, so that it ends once the run's result and log are written.
class TStoppableRun {
public:
    explicit TStoppableRun(TXProgressThread &run);
    ~TStoppableRun();
    // From now on a stop no longer aborts the run: its work is over and its
    // result is about to be recorded, which a later stop must not contradict.
    // It still counts as in progress until the scope ends.
    void Settle();
    TStoppableRun(const TStoppableRun &) = delete;
    TStoppableRun &operator=(const TStoppableRun &) = delete;

private:
    TXProgressThread &run_;
};

// Aborts every run in progress, and every run that begins after, and
// remembers signal; from any thread.
void StopRuns(int signal);
// The signal of the first StopRuns; 0 when none came.
int RunStopSignal();
// Returns once no run is in progress.
void WaitForRunsToEnd();
// What the window program does on a stop signal: StopRuns, then, once the
// runs have recorded their end (whatever windows they leave open), end;
// EndBySignal for the program.
void StopRunsThenEnd(int signal, const std::function<void(int)> &end);
// Forgets the stop, for a test that asked for one.
void ForgetRunStop();

} // namespace qv
