#include "framework/worker/ProgressView.h"

#include "framework/values/TypedValue.h"

#include <utility>

namespace qv {

bool LogModeAllows(int logMode, TLogLevel level)
{
    return logMode == 2 || (logMode == 1 && level == LogError);
}

std::string LogLineText(const std::string &prefix, const std::string &text)
{
    return XDateTimeToStr(Now()) + " " + (prefix.empty() ? text : prefix + " " + text);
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
