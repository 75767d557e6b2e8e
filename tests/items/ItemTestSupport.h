#pragma once

#include "engine/FileList.h"
#include "engine/JobItemThread.h"
#include "framework/worker/ProgressThread.h"

#include "platform/Exception.h"
#include "platform/FileFaults.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace itemtest {

// What a worker reported to its window (without an application object the
// worker calls it directly).
class RecordingView : public qv::TXProgressView {
public:
    std::vector<std::pair<int, std::string>> lines;
    std::map<int, int> states;
    std::map<int, std::string> texts;
    // Every step text in the order it came.
    std::vector<std::pair<int, std::string>> textHistory;
    bool finished = false;

    // Called with each line as it is logged, so a test can act on the run meanwhile.
    std::function<void(const std::string &)> onLine;

    void AddLog(qv::TLogLevel level, const std::string &text) override
    {
        lines.emplace_back(level, text);
        if (onLine)
            onLine(text);
    }
    void AddBlankLine() override { lines.emplace_back(0, ""); }
    void ClearLog() override { lines.clear(); }
    void SetStepState(int step, qv::TStepState state) override { states[step] = state; }
    void SetStepText(int step, const std::string &text) override
    {
        texts[step] = text;
        textHistory.emplace_back(step, text);
    }
    void Finished() override { finished = true; }
    // Applied as they come: the tests read the view right after the calls.
    void ReportsWaiting() override { DrainReports(); }

    // The texts of the lines, levels left out.
    std::vector<std::string> lineTexts() const
    {
        std::vector<std::string> result;
        for (const auto &line : lines)
            result.push_back(line.second);
        return result;
    }
};

class FakeJob : public qv::TJobRun {
public:
    bool minorError = false;
    void SetMinorError() override { minorError = true; }
};

// Makes worker report to view without pauses; a test run also owns its list.
template <typename Worker> void attach(Worker &worker, RecordingView &view, bool standalone)
{
    worker.Init();
    worker.Standalone = standalone;
    worker.Reporting.Form = &view;
    worker.SetFinishPause([](std::chrono::milliseconds) {});
}

// One item of a job over a shared list, loaded from its stored values.
template <typename Worker> struct JobItemRun {
    RecordingView view;
    FakeJob job;
    Worker worker{&job};

    JobItemRun(qv::TFileList &list, const qv::TStringList &values, const qv::TStringList &constants = {})
    {
        attach(worker, view, false);
        worker.LoadFromValues(values, constants);
        worker.FileList = &list;
    }
};

// A test run of one worker alone, as an editor's Test button starts it.
template <typename Worker> struct TestItemRun {
    RecordingView view;
    Worker worker{nullptr};

    TestItemRun() { attach(worker, view, true); }
};

// New content that does not reach the disk whole: a full disk while it is
// written, or a failed wait for the written data.
struct ContentFault {
    qv::FileFault fault;
    int error;
};
inline const ContentFault ContentFaults[] = {{qv::FileFault::Write, ENOSPC}, {qv::FileFault::Sync, EIO}};

// Runs the worker as a job does: the message its run ended with, empty when
// it ended normally.
template <typename Worker> std::string executeError(Worker &worker)
{
    try {
        worker.Execute();
    } catch (const qv::Exception &e) {
        return e.what();
    }
    return {};
}

// Runs execute (the worker's run) on a thread of its own and aborts the
// worker 200 ms later, or once reached() holds where given: on a loaded
// machine the run may not have got anywhere in 200 ms. The message the run
// ended with; a run that ends before reached() holds is not waited for.
template <typename Worker>
std::string abortedWhileRunning(Worker &worker, const std::function<void()> &execute,
                                const std::function<bool()> &reached = {})
{
    std::string error;
    std::atomic<bool> ended{false};
    std::thread thread([&] {
        try {
            execute();
        } catch (const qv::Exception &e) {
            error = e.what();
        }
        ended = true;
    });
    if (reached) {
        while (!ended && !reached())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    worker.Terminate();
    thread.join();
    return error;
}

// The same where every operation faulted fails as a file in use.
template <typename Worker> std::string abortedWhileBusy(Worker &worker, qv::FileFault faulted)
{
    return abortedWhileRunning(worker, [&] {
        qv::ScopedFileFault busy(faulted, EBUSY); // faults are injected per thread
        worker.Execute();
    });
}

// Folder + Name (and the Subfolder in brackets) of every occupied slot.
inline std::vector<std::string> listed(const qv::TFileList &list)
{
    std::vector<std::string> result;
    for (int i = 0; i < list.Count(); ++i)
        if (const qv::TFileRecord *r = list.Records(i))
            result.push_back(r->Values("Folder") + r->Values("Name") + " [" + r->Values("Subfolder") + "]");
    return result;
}

} // namespace itemtest
