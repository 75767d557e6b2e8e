// A folder source scanning 20,000 files with detailed logging, run as a job:
// once writing its log file only, as from the command line, and once on a
// thread of its own under a window that drains every report and does nothing
// with it. The worker must not wait for the window: the goal is that the
// second takes at most 1.1x the first.
#include "engine/ItemKinds.h"
#include "engine/JobThread.h"
#include "framework/worker/WorkerRunner.h"
#include "items/ItemKindTable.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int Files = 20000;

const fs::path &scanFolder()
{
    static const fs::path folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvix-bench-XXXXXX";
        const fs::path root = mkdtemp(pattern.data());
        for (int i = 0; i < Files; ++i)
            std::ofstream(root / ("file" + std::to_string(i) + ".txt")) << "x";
        return root;
    }();
    return folder;
}

const qv::TItemKinds &kinds()
{
    static const qv::TItemKinds table = [] {
        qv::TItemKinds k;
        qv::AddItemKinds(k);
        return k;
    }();
    return table;
}

void setUpScan(qv::TJobThread &run)
{
    run.Kinds = &kinds();
    run.Sources = {qv::TStringList{"Type=1", "Path=" + scanFolder().string()}};
    run.Reporting.LogMode = 2;
    run.SetFinishPause([](std::chrono::milliseconds) {});
}

// A window that takes every report and shows nothing.
class IdleView : public qv::TXProgressView {
public:
    explicit IdleView(QEventLoop &loop) : loop_(loop) {}
    void Finished() override { loop_.quit(); }

protected:
    void ReportsWaiting() override
    {
        QMetaObject::invokeMethod(&context_, [this] { DrainReports(); }, Qt::QueuedConnection);
    }
    void AddLog(qv::TLogLevel, const std::string &) override {}
    void AddBlankLine() override {}
    void ClearLog() override {}
    void SetStepState(int, qv::TStepState) override {}
    void SetStepText(int, const std::string &) override {}

private:
    QEventLoop &loop_;
    QObject context_;
};

void BM_ScanLoggingToFile(benchmark::State &state)
{
    const fs::path log = scanFolder().parent_path() / (scanFolder().filename().string() + ".log");
    for (auto _ : state) {
        qv::TJobThread run;
        setUpScan(run);
        run.Reporting.LogFile = log.string();
        run.Execute();
        state.PauseTiming();
        fs::remove(log);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScanLoggingToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanUnderIdleWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QEventLoop loop;
        IdleView view(loop);
        qv::TJobThread run;
        setUpScan(run);
        run.Reporting.Form = &view;
        qv::TWorkerRunner runner(run);
        runner.Start();
        loop.exec();
        runner.WaitFor();
    }
}
BENCHMARK(BM_ScanUnderIdleWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    scanFolder(); // made before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(scanFolder());
    return 0;
}
