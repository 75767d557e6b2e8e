/*
 * Shared behaviour of item workers, switched by the Standalone flag between a job run and an
 * editor's test run. Step rows and the end notice reach the base thread only in a test run. Error
 * lines also set the job's minor-error mark when a job is attached. RunGuarded rethrows an
 * exception inside a job, and in a test run it logs it, reports it and returns false. Delay sleeps
 * in short slices so that an abort is seen between them.
 */
#include "engine/JobItemThread.h"

#include "framework/files/FileUtils.h"
#include "framework/text/ErrorText.h"
#include "platform/Exception.h"

#include <chrono>
#include <exception>
#include <thread>

namespace qv {

TJobItemThread::TJobItemThread(TJobRun *job) : Job(job) {}

void TJobItemThread::Log(TLogLevel level, const std::string &text)
{
    // The base logs the line first, so an error is written even when Job is nullptr, as in a test
    // run.
    TThreadWithFileFilter::Log(level, text);
    if (Job && level == LogError)
        Job->SetMinorError();
}

void TJobItemThread::SetStepState(int step, TStepState state)
{
    if (Standalone)
        TThreadWithFileFilter::SetStepState(step, state);
}

void TJobItemThread::SetStepText(int step, const std::string &text)
{
    if (Standalone)
        TThreadWithFileFilter::SetStepText(step, text);
}

void TJobItemThread::Finish()
{
    if (Standalone)
        TThreadWithFileFilter::Finish();
}

void TJobItemThread::Setup(const std::string &folder, const TStringList &filterValues,
                           const TStringList &constants, bool deleteSource, int itemType)
{
    TThreadWithFileFilter::Setup(folder, filterValues, constants, deleteSource);
    ItemType = itemType;
}

void TJobItemThread::LogOperation(bool ok, const std::string &done, const std::string &verb,
                                  const std::string &object, const std::string &errorText)
{
    if (ok)
        Log(LogSuccess, done + " " + object);
    else
        Log(LogError, "Failed to " + verb + " " + object + " " + (errorText.empty() ? LastErrorText() : errorText));
}

void TJobItemThread::SetExecutionResult(TFileRecord &record, bool ok, const std::string &message)
{
    record.SetValue("ExecutionResult", ok ? "1" : "0");
    if (!ok)
        record.SetValue("ExecutionMessage", message.empty() ? LastErrorText() : message);
}

bool TJobItemThread::RunGuarded(const std::function<void()> &work,
                                const std::function<void(const std::string &)> &failed,
                                const std::string &logPrefix)
{
    // The message is kept outside the handler so that the rethrow, the log line and failed all run
    // after the catch block has ended; only std::exception is caught, and anything else leaves
    // unchanged.
    std::string error;
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        error = CleanErrorMessage(e.what());
    }
    // Inside a job nothing is logged and failed is not called before the rethrow.
    if (!Standalone)
        throw Exception(error);
    Log(LogError, logPrefix + error);
    failed(error);
    return false;
}

void TJobItemThread::Delay(int seconds)
{
    // seconds * 10 slices of 100 ms: Delay(3) makes 30 abort checks, and zero or a negative count
    // returns at once without checking.
    for (int i = 0; i < seconds * 10; ++i) {
        CheckAborted();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace qv
