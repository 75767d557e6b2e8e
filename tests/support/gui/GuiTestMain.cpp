// The main of every window test executable: the same isolation as the headless
// tests, an offscreen QApplication, and message and desktop services that
// never show or open anything.
#include "GuiHarness.h"
#include "support/DataFolderReset.h"
#include "support/TestSupport.h"

#include "framework/gui/GuardedApplication.h"
#include "framework/gui/MessageService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The offscreen platform warns about what it cannot do; that is no news in a test log.
QtMessageHandler standardHandler = nullptr;

void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains("propagateSizeHints"))
        standardHandler(type, context, message);
}

// Each test starts with nothing recorded.
class ClearRecordings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        qvtest::desktop().calls.clear();
        qvtest::desktop().failure.clear();
    }
};

} // namespace

int main(int argc, char **argv)
{
    qvtest::isolateEnvironment();
    // Test discovery runs the binary without ctest's environment, so the
    // platform is chosen here, before the QApplication exists.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path runtime = qvtest::root() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    standardHandler = qInstallMessageHandler(dropPlatformNoise);
    qv::TGuardedApplication app(argc, argv);
    // Expects no box: a box outside a test's own script fails that test.
    qvtest::ScriptedPrompts unexpectedBoxes;
    qv::SetPrompts(&unexpectedBoxes);
    qv::SetDesktopServices(&qvtest::desktop());

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearRecordings);
    ::testing::UnitTest::GetInstance()->listeners().Append(new qvtest::DataFolderReset);
    const int result = RUN_ALL_TESTS();
    qv::SetPrompts(nullptr);
    qv::SetDesktopServices(nullptr);
    qvtest::removeRoot();
    return result;
}
