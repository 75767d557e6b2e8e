// The main window open while cron runs a job in another process: the run
// shows up at the window's next check, also one that started before the
// window last filled its list and ended after.
#include "engine/Job.h"
#include "engine/gui/MainWindow.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "items/ItemKindTable.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using qv::TStringList;

const std::string Key = "REFRESHEDJOBKEYA";

void storeJob(const std::vector<TStringList> &sources, const std::vector<TStringList> &actions)
{
    qv::TJob jobs;
    TStringList fields;
    jobs.SetField("Name", "Nightly", fields);
    jobs.SetField("Sources", jobs.ListToString(sources), fields);
    jobs.SetField("Actions", jobs.ListToString(actions), fields);
    jobs.SaveFields(fields, Key);
}

// Starts the program as cron does: no display, and no crontab of the machine.
std::unique_ptr<QProcess> startRun()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    env.insert("QUORVIX_CRONTAB", "/nonexistent/crontab");
    process->setProcessEnvironment(env);
    process->start(QUORVIX_BINARY_DIR "/quorvix", {QString::fromStdString(Key)});
    EXPECT_TRUE(process->waitForStarted(30000));
    return process;
}

void finish(QProcess &process)
{
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// What the list shows in the Last execution column, and what it would show
// for the record as stored now.
std::pair<std::string, std::string> lastExecution(qv::TfrmQuorVixMain &window)
{
    const qv::TListViewModel *model = qv::TListViewLong::Get(window.JobList())->Model();
    qv::TJob jobs;
    TStringList fields;
    jobs.LoadFields(fields, Key);
    return {model->CellText(0, 1), jobs.GetColumnText(Key, fields, jobs.GetFields(qv::TListControl::ListView), 1)};
}

TEST(WindowRefresh, RunsOfTheProgramShowUpAtTheNextCheck)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/a.txt", "a");
    const std::string started = (dir / "started").string();
    storeJob({TStringList{"Type=1", "Path=" + (dir / "In").string()}},
             {TStringList{"Type=8", "Path=sh -c 'touch " + started + "; sleep 2'"}});
    qv::TItemKinds kinds;
    qv::AddItemKinds(kinds);
    qv::TfrmQuorVixMain window(kinds, nullptr);
    window.show();
    QCoreApplication::processEvents();

    finish(*startRun());
    window.RefreshTimerCheck();
    auto shown = lastExecution(window);
    EXPECT_NE(shown.first, "");
    EXPECT_EQ(shown.first, shown.second);

    std::filesystem::remove(started);
    const auto process = startRun();
    for (int waited = 0; !std::filesystem::exists(started) && waited < 30000; waited += 20)
        QTest::qWait(20);
    ASSERT_TRUE(std::filesystem::exists(started));
    // The list is filled while the run, started already, is still going.
    window.RefreshJobs();
    finish(*process);
    window.RefreshTimerCheck();
    const auto before = shown.first;
    shown = lastExecution(window);
    EXPECT_NE(shown.first, before);
    EXPECT_EQ(shown.first, shown.second);
}

} // namespace
