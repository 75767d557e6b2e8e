#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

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
bool LogModeAllows(int logMode, TLogLevel level);

// A log file's line: the current date and time (short date format, long time
// format), a blank, then the prefix and a blank when there is a prefix, then
// the text. The progress window writes its lines the same way.
std::string LogLineText(const std::string &prefix, const std::string &text);

// One report of a worker to its window.
struct TProgressReport {
    enum class TKind { Line, ClearLog, StepState, StepText };
    TKind Kind = TKind::Line;
    TLogLevel Level = LogDetail;  // Line
    int Step = -1;                // StepState, StepText
    TStepState State = StepNotSet; // StepState
    std::string Text;             // Line (empty: a blank line), StepText
};

// What a worker reports to while it runs under a window; the progress window
// implements it.
//
// Workers post their reports and go on without waiting: a window that paints
// every line would otherwise slow the run down many times. The reports wait
// here in the order they were posted until the window drains them on its own
// thread, in batches (on its timer, or on the event it queues when told
// ReportsWaiting). Finished is the one call a worker waits for; it comes on
// the main thread after every waiting report was drained.
class TXProgressView {
public:
    virtual ~TXProgressView() = default;

    // From the worker's thread.
    void PostReport(TProgressReport report);
    // On the window's thread: applies every waiting report in order through
    // the calls below; returns how many there were.
    std::size_t DrainReports();

    // The run is over (after Finish's pause).
    virtual void Finished() = 0;

protected:
    // Told on the posting thread when a report arrives in an empty queue, so
    // a window can queue one drain on its own thread; it must not block.
    virtual void ReportsWaiting() {}

    // A line with text (the window applies its own log-file rule and list).
    virtual void AddLog(TLogLevel level, const std::string &text) = 0;
    // A log line without text.
    virtual void AddBlankLine() = 0;
    virtual void ClearLog() = 0;
    virtual void SetStepState(int step, TStepState state) = 0;
    virtual void SetStepText(int step, const std::string &text) = 0;

private:
    void apply(const TProgressReport &report);

    std::mutex queueMutex_;
    std::vector<TProgressReport> waiting_;
    // Two drains never interleave, so their reports stay in order.
    std::mutex drainMutex_;
};

} // namespace qv
