// A job run from the window while cron starts the same job, both ways round:
// whichever run came first is the only one, and neither process says more
// than that.
#include "../QuorvixRunner.h"

#include "engine/JobRun.h"
#include "engine/gui/MainWindow.h"
#include "framework/gui/ProgressForm.h"
#include "items/ItemKindTable.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qv::TStringList;

const std::string Key = "WINDOWLOCKJOBAAA";

// A job whose one file is counted by each run that reaches it, which then
// lingers a moment, so that the other process starts while it goes on.
class WindowRunLock : public ::testing::Test {
protected:
    WindowRunLock()
    {
        qvtest::writeFile(dir / "In/a.txt", "a");
        qvtest::storeJob(Key, {"Name=Nightly"}, {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                         {TStringList{"Type=8", "Path=sh -c 'echo run >> " + counts + "; touch " + started +
                                                    "; sleep 1'"}});
        qv::AddItemKinds(kinds);
    }

    bool waitForStart() const
    {
        for (int waited = 0; !std::filesystem::exists(started) && waited < 30000; waited += 20)
            QTest::qWait(20);
        return std::filesystem::exists(started);
    }

    // Waits for the run under form to end, then closes the window.
    static void finishRun(qv::TXProgressForm *form)
    {
        for (int waited = 0; form->Worker() && waited < 30000; waited += 20)
            QTest::qWait(20);
        form->AbortButton()->click();
    }

    // The runs the log tells of.
    static int runsLogged()
    {
        int runs = 0;
        for (const std::string &line : qvtest::logLines(Key))
            runs += line == "+ + + Job started + + +";
        return runs;
    }

    qvtest::TempDir dir;
    const std::string counts = (dir / "counts").string();
    const std::string started = (dir / "started").string();
    qv::TItemKinds kinds;
};

TEST_F(WindowRunLock, AWindowRunKeepsACronStartOut)
{
    qv::TfrmQuorVixMain window(kinds, nullptr);
    window.show();
    qvtest::ProgramResult cron;
    auto watch = qvtest::OnModal(qvtest::isA<qv::TXProgressForm>(), [&](QWidget *w) {
        ASSERT_TRUE(waitForStart());
        cron = qvtest::runQuorvix({Key});
        finishRun(static_cast<qv::TXProgressForm *>(w));
    }, std::chrono::seconds(60));
    window.RunJob(Key);
    EXPECT_TRUE(watch->handled());
    EXPECT_EQ(cron.exitCode, 0) << cron.err;
    EXPECT_EQ(cron.err, "");
    EXPECT_EQ(qvtest::readFile(counts), "run\n");
    EXPECT_EQ(runsLogged(), 1);
    EXPECT_EQ(qvtest::loadJob(Key).Values("LastExecutionResult"), "Success");
}

// The window stays open with "OK" after the run (close on success is off):
// the run is over, and so is its hold on the job.
TEST_F(WindowRunLock, AFinishedWindowRunLetsCronRunTheJob)
{
    qv::TfrmQuorVixMain window(kinds, nullptr);
    window.show();
    qvtest::ProgramResult cron;
    auto watch = qvtest::OnModal(qvtest::isA<qv::TXProgressForm>(), [&](QWidget *w) {
        auto *form = static_cast<qv::TXProgressForm *>(w);
        for (int waited = 0; form->Worker() && waited < 30000; waited += 20)
            QTest::qWait(20);
        cron = qvtest::runQuorvix({Key});
        finishRun(form);
    }, std::chrono::seconds(60));
    window.RunJob(Key);
    EXPECT_TRUE(watch->handled());
    EXPECT_EQ(cron.exitCode, 0) << cron.err;
    EXPECT_EQ(qvtest::readFile(counts), "run\nrun\n");
    EXPECT_EQ(runsLogged(), 2);
}

TEST_F(WindowRunLock, ACronRunKeepsTheWindowOut)
{
    qv::TfrmQuorVixMain window(kinds, nullptr);
    window.show();
    const auto cron = qvtest::startQuorvix({Key});
    ASSERT_TRUE(waitForStart());
    // Should the job run all the same, its window fails the test instead of hanging it.
    QTimer::singleShot(5000, &window, [this] {
        if (auto *run = qobject_cast<qv::TXProgressForm *>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the job ran";
            finishRun(run);
        }
    });
    {
        qvtest::ScopedPrompts prompts;
        prompts.Expect(qv::TMessageKind::Information, "The job is running already.", qv::ModalOk);
        EXPECT_EQ(window.RunJob(Key), "");
    }
    ASSERT_TRUE(cron->waitForFinished(60000));
    EXPECT_EQ(cron->exitCode(), 0) << cron->readAllStandardError().toStdString();
    EXPECT_EQ(qvtest::readFile(counts), "run\n");
    EXPECT_EQ(runsLogged(), 1);
}

} // namespace
