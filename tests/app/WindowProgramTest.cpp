// quorvix and quorvix-window: the command-line runs must never load the
// window libraries, and a start without parameters that cannot reach the
// window program says why.
#include "QuorvixRunner.h"

#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

TEST(WindowProgram, CommandLineRunsLoadNoWindowLibrary)
{
    // Qt Gui and Widgets and what only they pull in.
    static const std::regex windowLibrary(
        "lib(Qt6(Gui|Widgets|DBus|OpenGL|XcbQpa)|X11|xcb|xkbcommon|fontconfig|freetype|harfbuzz|png16|md4c|EGL|GL|"
        "GLX|GLdispatch|OpenGL|dbus-1|systemd)\\b.*");
    qvtest::storeJob("EMPTYEMPTYEMPTYE", {"Name=Empty"});
    // A crontab that can be read and written, so that removing the tasks succeeds.
    qvtest::TempDir cron;
    setenv("FAKE_CRONTAB_DIR", cron.path().c_str(), 1);
    setenv("QUORVIX_CRONTAB", QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", 1);
    for (const std::vector<std::string> &args : {std::vector<std::string>{"EMPTYEMPTYEMPTYE"},
                                                 std::vector<std::string>{"UNSCHEDULEALLTASKS"}}) {
        const std::set<std::string> names = qvtest::loadedLibraries(args);
        ASSERT_TRUE(names.contains("libQt6Core.so.6")) << "the loader's report was not read: " << names.size();
        for (const std::string &name : names) {
            EXPECT_FALSE(std::regex_match(name, windowLibrary)) << args[0] << " loads " << name;
        }
    }
    setenv("QUORVIX_CRONTAB", qvtest::NoCrontab, 1);
}

// The program file at folder/quorvix: a hard link where the file system
// allows one, so that the running program's own path is there.
std::filesystem::path programIn(const std::filesystem::path &folder)
{
    const std::filesystem::path program = folder / "quorvix";
    std::error_code linkError;
    std::filesystem::create_hard_link(QUORVIX_BINARY_DIR "/quorvix", program, linkError);
    if (linkError)
        std::filesystem::copy_file(QUORVIX_BINARY_DIR "/quorvix", program);
    return program;
}

TEST(WindowProgram, AWindowProgramThatCannotStartIsReported)
{
    const struct {
        bool present; // a file that cannot run when present
        std::string reason;
    } cases[] = {{false, "No such file or directory"}, {true, "Permission denied"}};
    for (const auto &c : cases) {
        qvtest::TempDir folder;
        const std::filesystem::path program = programIn(folder.path());
        if (c.present)
            qvtest::writeFile(folder / "quorvix-window", "not a program");
        QProcess process;
        process.start(QString::fromStdString(program.string()), {});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "Cannot start the window program " + (folder / "quorvix-window").string() + ": " + c.reason + "\n");
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
    }
}

} // namespace
