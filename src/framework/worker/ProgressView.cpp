#include "framework/worker/ProgressView.h"

#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueDateTime.h"

#include <chrono>
#include <limits>
#include <utility>

namespace qv {

bool LogModeAllows(int logMode, TLogLevel level)
{
    return logMode == 2 || (logMode == 1 && level == LogError);
}

namespace {

// The date and time of a line as Now() gives it, to the millisecond: a busy
// run writes many lines within one, and formatting costs more than the rest
// of the line.
const std::string &lineTime()
{
    using namespace std::chrono;
    thread_local milliseconds::rep lastMillisecond = std::numeric_limits<milliseconds::rep>::min();
    thread_local std::string lastText;
    const auto now = floor<milliseconds>(system_clock::now());
    if (now.time_since_epoch().count() != lastMillisecond) {
        lastText = XDateTimeToStr(DateTimeFromTimePoint(now));
        lastMillisecond = now.time_since_epoch().count();
    }
    return lastText;
}

} // namespace

std::string LogLineText(const std::string &prefix, const std::string &text)
{
    const std::string &time = lineTime();
    std::string line;
    line.reserve(time.size() + prefix.size() + text.size() + 4); // room for the line end too
    line.append(time).append(1, ' ');
    if (!prefix.empty())
        line.append(prefix).append(1, ' ');
    return line.append(text);
}

void TXProgressView::PostReport(TProgressReport report)
{
    bool first = false;
    {
        const std::lock_guard lock(queueMutex_);
        first = waiting_.empty();
        waiting_.push_back(std::move(report));
    }
    if (first)
        ReportsWaiting();
}

std::size_t TXProgressView::DrainReports()
{
    const std::lock_guard drain(drainMutex_);
    std::vector<TProgressReport> batch;
    {
        // Taken out whole, so the worker is never held up while the window paints.
        const std::lock_guard lock(queueMutex_);
        batch.swap(waiting_);
    }
    for (const TProgressReport &report : batch)
        apply(report);
    return batch.size();
}

void TXProgressView::apply(const TProgressReport &report)
{
    switch (report.Kind) {
    case TProgressReport::TKind::Line:
        if (report.Text.empty())
            AddBlankLine();
        else
            AddLog(report.Level, report.Text);
        break;
    case TProgressReport::TKind::ClearLog:
        ClearLog();
        break;
    case TProgressReport::TKind::StepState:
        SetStepState(report.Step, report.State);
        break;
    case TProgressReport::TKind::StepText:
        SetStepText(report.Step, report.Text);
        break;
    }
}

} // namespace qv
