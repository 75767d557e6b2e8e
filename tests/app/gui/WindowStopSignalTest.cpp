// A log-out or a shutdown (SIGTERM, SIGHUP) while the window runs a job: the
// window program's answer to the signal aborts the run, and the program ends
// only once the run has recorded its end, without waiting for anyone to
// close the progress window.
#include "../QuorvixRunner.h"

#include "engine/JobRun.h"
#include "engine/RunStop.h"
#include "engine/gui/MainWindow.h"
#include "framework/gui/ProgressForm.h"
#include "items/ItemKindTable.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using qv::TStringList;

const std::string Key = "WINDOWSTOPJOBAAA";
const std::string FollowUp = "WINDOWSTOPJOBBBB";

TEST(WindowStopSignal, TheRunInProgressIsAbortedAndRecordedBeforeTheProgramEnds)
{
    qvtest::TempDir dir;
    const std::string started = (dir / "started").string();
    qvtest::writeFile(dir / "In/a.txt", "a");
    qvtest::storeJob(Key, {"Name=Nightly", "ExecuteMajor=1", "ExecuteMajorJob=" + FollowUp},
                     {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=8", "Path=sh -c 'touch " + started + "; sleep 30'"}});
    qvtest::storeJob(FollowUp, {"Name=Follow-up"});
    qv::TItemKinds kinds;
    qv::AddItemKinds(kinds);
    qv::TfrmQuorVixMain window(kinds, nullptr);
    window.show();

    std::atomic<bool> ended{false};
    std::string resultAtEnd;
    std::vector<std::string> logAtEnd;
    bool windowOpenAtEnd = false;
    std::thread signalled;
    auto watch = qvtest::OnModal(qvtest::isA<qv::TXProgressForm>(), [&](QWidget *w) {
        for (int waited = 0; !std::filesystem::exists(started) && waited < 30000; waited += 20)
            QTest::qWait(20);
        signalled = std::thread([&] {
            qv::StopRunsThenEnd(SIGTERM, [&](int) {
                resultAtEnd = qvtest::loadJob(Key).Values("LastExecutionResult");
                logAtEnd = qvtest::logLines(Key);
                ended = true;
            });
        });
        for (int waited = 0; !ended && waited < 30000; waited += 20)
            QTest::qWait(20);
        windowOpenAtEnd = w->isVisible();
        // Should the run still go on, it is aborted and waited for, so that
        // the test fails instead of hanging.
        auto *form = static_cast<qv::TXProgressForm *>(w);
        if (form->Worker())
            form->AbortButton()->click();
        for (int waited = 0; form->Worker() && waited < 30000; waited += 20)
            QTest::qWait(20);
        form->AbortButton()->click();
    }, std::chrono::seconds(60));
    EXPECT_EQ(window.RunJob(Key), "") << "an aborted run has no follow-up";
    signalled.join();
    qv::ForgetRunStop();

    EXPECT_TRUE(ended);
    EXPECT_TRUE(windowOpenAtEnd) << "the end waits for the run, not for the window";
    EXPECT_EQ(resultAtEnd, "Aborted");
    ASSERT_GE(logAtEnd.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(logAtEnd.end() - 3, logAtEnd.end()),
              (std::vector<std::string>{"ERROR! Aborted", "- - - Job completed - - -", ""}));
}

} // namespace
