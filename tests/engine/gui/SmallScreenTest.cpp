// Windows on a screen smaller than they are: 1400 x 1000 at scale factor 2
// leaves 700 x 500. The platform reads its screen when the application starts,
// so the checks run in a process of their own started with that screen.
#include "MainWindowFixture.h"

#include "engine/gui/JobForm.h"
#include "engine/gui/LogViewer.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace qv;

namespace {

const char *const SmallScreenVariable = "QVTEST_SMALL_SCREEN";

bool onSmallScreen()
{
    return qEnvironmentVariableIsSet(SmallScreenVariable);
}

// Runs this test's own checks in a process whose screen is 1400 x 1000 at
// scale factor 2; their output when they fail.
void runOnSmallScreen(const char *test)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "screen.json", R"({"screens": [{"name": "small", "x": 0, "y": 0,
        "width": 1400, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + (dir / "screen.json").string()));
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert(SmallScreenVariable, "1");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {QString("--gtest_filter=SmallScreen.") + test});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

void expectWithinScreen(const QWidget &window, const char *what)
{
    const QRect available = window.screen()->availableGeometry();
    ASSERT_EQ(available, QRect(0, 0, 700, 500)) << "the screen the test asked for";
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << what << " at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " sized "
        << window.frameGeometry().width() << " x " << window.frameGeometry().height();
}

} // namespace

TEST(SmallScreen, TheMainWindowOpensWithinTheScreen)
{
    if (!onSmallScreen())
        return runOnSmallScreen("TheMainWindowOpensWithinTheScreen");
    qvtest::MainWindowFixture fixture;
    fixture.storeJob("Nightly");
    expectWithinScreen(fixture.open(), "the main window");
}

TEST(SmallScreen, ADialogWiderThanTheScreenOpensWithinIt)
{
    if (!onSmallScreen())
        return runOnSmallScreen("ADialogWiderThanTheScreenOpensWithinIt");
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "job.log", "12/13/2026 01:00:00 Started\n");
    TfrmLog log;
    log.Load((dir / "job.log").string(), "Nightly");
    log.show();
    QCoreApplication::processEvents();
    expectWithinScreen(log, "the log viewer");
}

// The job editor's pages ask for more height than the screen has: the editor
// is made to fit, and its bar's buttons (Test, Save, Cancel) lie inside it.
TEST(SmallScreen, TheJobEditorsButtonsStayReachable)
{
    if (!onSmallScreen())
        return runOnSmallScreen("TheJobEditorsButtonsStayReachable");
    TJob jobs;
    TfrmJob form{TJobEditorServices{}};
    form.Descriptor = &jobs;
    form.show();
    QCoreApplication::processEvents();
    expectWithinScreen(form, "the job editor");
    ASSERT_TRUE(form.ButtonBar);
    const QList<QPushButton *> buttons = form.ButtonBar->findChildren<QPushButton *>();
    EXPECT_EQ(buttons.size(), 3);
    for (const QPushButton *button : buttons) {
        const QRect shown(button->mapTo(&form, QPoint(0, 0)), button->size());
        EXPECT_TRUE(form.rect().contains(shown)) << button->text().toStdString() << " at " << shown.y()
                                                 << " in a window " << form.height() << " high";
    }
}
