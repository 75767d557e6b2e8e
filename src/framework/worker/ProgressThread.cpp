/*
 * Gives a worker its cooperative control and its reporting. Terminate, Suspend and Resume change
 * flags under stateMutex_ and pass on to the current child. CheckAborted, on the working thread,
 * sleeps on resumed_ until the work is no longer suspended or is terminated. Log, ClearLog and the
 * step calls post reports to Reporting.Form when there is one, and otherwise write the log file
 * directly. Finish flushes the log, pauses, then drains the window and calls Finished on the main
 * thread.
 */
#include "framework/worker/ProgressThread.h"

#include "framework/files/LogFile.h"
#include "framework/text/Translation.h"
#include "framework/worker/MainThreadCalls.h"
#include "platform/Exception.h"

#include <thread>

namespace qv {

namespace {

constexpr std::chrono::milliseconds FinishPause{500};

} // namespace

TXProgressThread::TXProgressThread()
    : pause_([](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); })
{
}

void TXProgressThread::Terminate()
{
    const std::lock_guard lock(stateMutex_);
    if (child_)
        child_->Terminate();
    terminated_ = true;
    // Waking resumed_ ends a pause too, because CheckAborted's wait also ends on terminated_.
    resumed_.notify_all();
}

void TXProgressThread::Suspend()
{
    const std::lock_guard lock(stateMutex_);
    if (child_)
        child_->Suspend();
    ++suspendCount_;
}

void TXProgressThread::Resume()
{
    const std::lock_guard lock(stateMutex_);
    if (child_)
        child_->Resume();
    // Extra Resume calls are ignored, so two Suspends followed by three Resumes leave the count at
    // 0, not -1.
    if (suspendCount_ > 0)
        --suspendCount_;
    resumed_.notify_all();
}

bool TXProgressThread::Suspended() const
{
    const std::lock_guard lock(stateMutex_);
    return suspendCount_ > 0;
}

bool TXProgressThread::Paused() const
{
    const std::lock_guard lock(stateMutex_);
    return paused_;
}

void TXProgressThread::CheckAborted()
{
    {
        std::unique_lock lock(stateMutex_);
        paused_ = true;
        // Other threads can see paused_ true only while this wait has released the lock, that is,
        // only while the work is actually waiting.
        resumed_.wait(lock, [this] { return suspendCount_ == 0 || terminated_; });
        paused_ = false;
    }
    // terminated_ is atomic, so reading it after the lock is released is enough.
    if (terminated_)
        throw Exception(Translate("Aborted"));
}

void TXProgressThread::SetChildThread(TXProgressThread *child)
{
    const std::lock_guard lock(stateMutex_);
    child_ = child;
    // An abort that came just before the child was set must still reach it.
    if (child_ && terminated_)
        child_->Terminate();
}

TXProgressThread *TXProgressThread::ChildThread() const
{
    const std::lock_guard lock(stateMutex_);
    return child_;
}

std::string TXProgressThread::GetLevelPrefix(TLogLevel level) const
{
    const TStringList *prefixes = Reporting.LevelPrefixes;
    if (!prefixes || level < 0 || level >= prefixes->Count())
        return {};
    return (*prefixes)[level];
}

void TXProgressThread::writeLogLine(TLogLevel level, const std::string &text) const
{
    if (Reporting.LogFile.empty() || !LogModeAllows(Reporting.LogMode, level))
        return;
    // A failed write loses the line; the run goes on.
    std::string line = text.empty() ? text : LogLineText(GetLevelPrefix(level), text);
    if (Reporting.OpenLog)
        Reporting.OpenLog->Append(std::move(line));
    else
        AppendLineToFile(Reporting.LogFile, line);
}

void TXProgressThread::FailSteps(int firstFailed, int lastFailed, int lastStep, const std::string &text)
{
    // For example, FailSteps(2, 3, 5, text) marks steps 2 and 3 failed, and marks steps 4 and 5
    // skipped unless they already have a state.
    for (int step = firstFailed; step <= lastFailed; ++step) {
        SetStepState(step, StepFailed);
        if (!text.empty())
            SetStepText(step, text);
    }
    for (int step = lastFailed + 1; step <= lastStep; ++step)
        if (GetStepState(step) == StepNotSet)
            SetStepState(step, StepSkipped);
}

void TXProgressThread::Log(TLogLevel level, const std::string &text)
{
    // Checked first, so a line nobody receives is neither escaped nor formatted.
    if (!Logs(level))
        return;
    if (HasControlCharacters(text)) {
        // File names come from anyone: none may break a line or reach a terminal raw.
        report(level, EscapeControlCharacters(text));
        return;
    }
    report(level, text);
}

void TXProgressThread::report(TLogLevel level, const std::string &text)
{
    if (Reporting.Form)
        Reporting.Form->PostReport({TProgressReport::TKind::Line, level, -1, StepNotSet, text});
    else
        writeLogLine(level, text);
}

void TXProgressThread::ClearLog()
{
    if (Reporting.Form)
        Reporting.Form->PostReport({TProgressReport::TKind::ClearLog, LogDetail, -1, StepNotSet, {}});
    else if (!Reporting.LogFile.empty())
        clearLogFile();
}

void TXProgressThread::clearLogFile()
{
    // The lines before the clear go first, or they would land in the emptied file.
    if (Reporting.OpenLog)
        Reporting.OpenLog->Flush();
    if (TruncateTextFile(Reporting.LogFile) && Reporting.OpenLog)
        Reporting.OpenLog->Reopen(); // the held descriptor still writes to the old file
}

TStepState TXProgressThread::GetStepState(int step) const
{
    const auto it = steps_.find(step);
    // Steps are stored only by SetStepState when a window exists, so without Form every step reads
    // StepNotSet.
    return it == steps_.end() ? StepNotSet : it->second;
}

void TXProgressThread::SetStepState(int step, TStepState state)
{
    if (!Reporting.Form)
        return;
    steps_[step] = state;
    Reporting.Form->PostReport({TProgressReport::TKind::StepState, LogDetail, step, state, {}});
}

void TXProgressThread::SetStepText(int step, const std::string &text)
{
    if (Reporting.Form)
        Reporting.Form->PostReport({TProgressReport::TKind::StepText, LogDetail, step, StepNotSet, text});
}

void TXProgressThread::Finish()
{
    // Whoever reads the log once the run is over finds every line in it.
    if (Reporting.OpenLog)
        Reporting.OpenLog->Flush();
    pause_(FinishPause);
    if (TXProgressView *form = Reporting.Form)
        RunOnMainThread([form] {
            form->DrainReports();
            form->Finished();
        });
}

void TXProgressThread::SetFinishPause(TPause pause)
{
    pause_ = std::move(pause);
}

} // namespace qv
