#include "framework/worker/ProgressThread.h"

#include "framework/files/LogFile.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>
#include <exception>

namespace qv {

namespace {

// Calls that workers hand to the main thread. The Qt event loop runs them (a
// queued call wakes it); so does WaitFor on the main thread, which would
// otherwise block the loop while the worker waits for it.
struct PendingCall {
    const std::function<void()> &call;
    std::exception_ptr error;
    bool done = false;
};

std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<PendingCall *> pendingCalls;

// Without a QCoreApplication there is no event loop to hand calls to: every
// thread then counts as the main thread.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runPendingCalls()
{
    for (;;) {
        PendingCall *next = nullptr;
        {
            const std::lock_guard lock(queueMutex);
            if (pendingCalls.empty())
                return;
            next = pendingCalls.front();
            pendingCalls.pop_front();
        }
        try {
            next->call();
        } catch (...) {
            next->error = std::current_exception();
        }
        {
            const std::lock_guard lock(queueMutex);
            next->done = true;
        }
        queueChanged.notify_all();
    }
}

void runOnMainThread(const std::function<void()> &call)
{
    if (onMainThread()) {
        call();
        return;
    }
    PendingCall pending{call, nullptr, false};
    {
        const std::lock_guard lock(queueMutex);
        pendingCalls.push_back(&pending);
    }
    queueChanged.notify_all();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { runPendingCalls(); }, Qt::QueuedConnection);
    std::unique_lock lock(queueMutex);
    queueChanged.wait(lock, [&] { return pending.done; });
    if (pending.error)
        std::rethrow_exception(pending.error);
}

// On the main thread: waits a little for calls to arrive and runs them.
void serveCallsFor(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(queueMutex);
        queueChanged.wait_for(lock, timeout, [] { return !pendingCalls.empty(); });
    }
    runPendingCalls();
}

constexpr std::chrono::milliseconds FinishPause{500};

} // namespace

bool LogModeAllows(int logMode, int level)
{
    return logMode == 2 || (logMode == 1 && level == LogError);
}

std::string LogLineText(const std::string &prefix, const std::string &text)
{
    return XDateTimeToStr(Now()) + " " + (prefix.empty() ? text : prefix + " " + text);
}

TXProgressThread::TXProgressThread()
    : pause_([](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); })
{
}

TXProgressThread::~TXProgressThread()
{
    if (thread_.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TXProgressThread::Start()
{
    if (!thread_.joinable())
        thread_ = std::thread([this] { runThread(); });
}

void TXProgressThread::runThread()
{
    std::string error;
    try {
        Execute();
    } catch (const std::exception &e) {
        error = e.what();
    } catch (...) {
        error = "Unknown error";
    }
    if (!error.empty()) {
        {
            const std::lock_guard lock(stateMutex_);
            fatalError_ = error;
        }
        try {
            Log(LogError, error);
            Finish();
        } catch (...) {
            // The message stays in FatalError(); nothing else can report it.
        }
    }
    ended_ = true;
}

void TXProgressThread::WaitFor()
{
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    if (onMainThread())
        while (!ended_)
            serveCallsFor(std::chrono::milliseconds(10));
    thread_.join();
}

std::string TXProgressThread::FatalError() const
{
    const std::lock_guard lock(stateMutex_);
    return fatalError_;
}

void TXProgressThread::Terminate()
{
    const std::lock_guard lock(stateMutex_);
    if (child_)
        child_->Terminate();
    terminated_ = true;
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
    if (suspendCount_ > 0)
        --suspendCount_;
    resumed_.notify_all();
}

bool TXProgressThread::Suspended() const
{
    const std::lock_guard lock(stateMutex_);
    return suspendCount_ > 0;
}

void TXProgressThread::CheckAborted()
{
    {
        std::unique_lock lock(stateMutex_);
        resumed_.wait(lock, [this] { return suspendCount_ == 0 || terminated_; });
    }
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

std::string TXProgressThread::GetLevelPrefix(int level) const
{
    if (!LevelPrefixes || level < 0 || level >= LevelPrefixes->Count())
        return {};
    return (*LevelPrefixes)[level];
}

void TXProgressThread::callMainThread(const std::function<void()> &call)
{
    const std::lock_guard lock(callMutex_);
    runOnMainThread(call);
}

void TXProgressThread::writeLogLine(int level, const std::string &text) const
{
    if (LogFile.empty() || !LogModeAllows(LogMode, level))
        return;
    // A failed write loses the line; the run goes on.
    AppendLineToFile(LogFile, text.empty() ? text : LogLineText(GetLevelPrefix(level), text));
}

void TXProgressThread::FailSteps(int firstFailed, int lastFailed, int lastStep, const std::string &text)
{
    for (int step = firstFailed; step <= lastFailed; ++step) {
        SetStepState(step, StepFailed);
        if (!text.empty())
            SetStepText(step, text);
    }
    for (int step = lastFailed + 1; step <= lastStep; ++step)
        if (GetStepState(step) == StepNotSet)
            SetStepState(step, StepSkipped);
}

void TXProgressThread::Log(int level, const std::string &text)
{
    // Without a window a line the log mode drops costs nothing: scans log every file.
    if (!Form && (LogFile.empty() || !LogModeAllows(LogMode, level)))
        return;
    callMainThread([&] {
        if (!Form)
            writeLogLine(level, text);
        else if (text.empty())
            Form->AddBlankLine();
        else
            Form->AddLog(level, text);
    });
}

void TXProgressThread::ClearLog()
{
    callMainThread([&] {
        if (Form)
            Form->ClearLog();
        else if (!LogFile.empty())
            TruncateTextFile(LogFile);
    });
}

int TXProgressThread::GetStepState(int step)
{
    int state = StepNotSet;
    callMainThread([&] {
        if (Form)
            state = Form->GetStepState(step);
    });
    return state;
}

void TXProgressThread::SetStepState(int step, int state)
{
    callMainThread([&] {
        if (Form)
            Form->SetStepState(step, state);
    });
}

void TXProgressThread::SetStepText(int step, const std::string &text)
{
    callMainThread([&] {
        if (Form)
            Form->SetStepText(step, text);
    });
}

void TXProgressThread::Finish()
{
    pause_(FinishPause);
    runOnMainThread([this] {
        if (Form)
            Form->Finished();
    });
}

void TXProgressThread::SetFinishPause(TPause pause)
{
    pause_ = std::move(pause);
}

} // namespace qv
