#pragma once

#include "engine/JobItemThread.h"
#include "framework/worker/ProgressThread.h"

#include <chrono>
#include <map>
#include <string>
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
    bool finished = false;

    void AddLog(int level, const std::string &text) override { lines.emplace_back(level, text); }
    void AddBlankLine() override { lines.emplace_back(0, ""); }
    void ClearLog() override { lines.clear(); }
    int GetStepState(int step) override { return states.count(step) ? states[step] : -1; }
    void SetStepState(int step, int state) override { states[step] = state; }
    void SetStepText(int step, const std::string &text) override { texts[step] = text; }
    void Finished() override { finished = true; }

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
    worker.Form = &view;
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

} // namespace itemtest
