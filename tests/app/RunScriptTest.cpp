// scripts/run in a checkout of its own whose program is one small file, so
// that the builds it starts take seconds: the script writes nothing but what
// the program writes unless it has to build.
#include "support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct ScriptResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path scripts = checkout_ / "scripts";
        std::filesystem::create_directories(scripts);
        std::filesystem::copy_file(std::filesystem::path(QUORVIX_SOURCE_DIR) / "scripts/run", scripts / "run");
        // Everything is installed: the test never installs packages.
        qvtest::writeFile(scripts / "setup", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(scripts / "setup", std::filesystem::perms::owner_all);
        // Globbed sources, as in the real checkout: every build then checks
        // the globbed folders first.
        qvtest::writeFile(checkout_ / "CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\n"
                                                        "project(Fake LANGUAGES CXX)\n"
                                                        "file(GLOB sources CONFIGURE_DEPENDS *.cpp)\n"
                                                        "add_executable(quorvix ${sources})\n");
        writeProgram("ran");
    }

    // The program prints word and its first parameter, and ends with status 3.
    void writeProgram(const std::string &word)
    {
        qvtest::writeFile(checkout_ / "main.cpp", "#include <cstdio>\n"
                                                  "int main(int argc, char **argv)\n"
                                                  "{\n"
                                                  "    std::printf(\"" +
                                                      word +
                                                      " %s\\n\", argc > 1 ? argv[1] : \"\");\n"
                                                      "    return 3;\n"
                                                      "}\n");
    }

    ScriptResult run(const QStringList &args)
    {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(qvtest::root().string()));
        process.start(QString::fromStdString((checkout_ / "scripts/run").string()), args);
        EXPECT_TRUE(process.waitForFinished(240000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    std::filesystem::path log() const { return checkout_ / "build/run.log"; }
    std::string buildingLine() const { return "Building Quorvix; the build's output goes to " + log().string() + "\n"; }

    qvtest::TempDir checkout_;
};

TEST_F(RunScript, ACurrentBuildWritesNothingAndABuildGoesToItsLog)
{
    // First run: configures and builds.
    ScriptResult result = run({"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(result.err, buildingLine());
    EXPECT_EQ(result.out, "ran ABCDEFGHIJKLMNOP\n");
    EXPECT_EQ(result.exitCode, 3) << "the program's own status";
    EXPECT_NE(qvtest::readFile(log()).find("Linking CXX executable quorvix"), std::string::npos);

    // Current: only the program speaks, and the log is left alone.
    const std::string firstLog = qvtest::readFile(log());
    const auto firstLogTime = std::filesystem::last_write_time(log());
    result = run({"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "ran ABCDEFGHIJKLMNOP\n");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(qvtest::readFile(log()), firstLog);
    EXPECT_EQ(std::filesystem::last_write_time(log()), firstLogTime);

    // A changed source: built again, said in one line.
    writeProgram("changed");
    result = run({"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(result.err, buildingLine());
    EXPECT_EQ(result.out, "changed ABCDEFGHIJKLMNOP\n");
    EXPECT_NE(qvtest::readFile(log()).find("main.cpp"), std::string::npos);

    // A new source file: the globbed folders changed.
    qvtest::writeFile(checkout_ / "more.cpp", "int more() { return 1; }\n");
    result = run({});
    EXPECT_EQ(result.err, buildingLine());
    EXPECT_EQ(result.out, "changed \n");
}

TEST_F(RunScript, SetupsWordOnCronReachesTheTerminalAndIsNoBuild)
{
    ASSERT_EQ(run({}).exitCode, 3);
    const std::string logBefore = qvtest::readFile(log());
    const std::string notice = "cron is not running and could not be started here: scheduled jobs will not run";
    qvtest::writeFile(checkout_ / "scripts/setup", "#!/bin/sh\necho '" + notice + "' >&2\n");
    const ScriptResult result = run({"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(result.err, notice + "\n");
    EXPECT_EQ(result.out, "ran ABCDEFGHIJKLMNOP\n");
    EXPECT_EQ(qvtest::readFile(log()), logBefore);
}

TEST_F(RunScript, AFailedBuildSaysSoAndRunsNothing)
{
    ASSERT_EQ(run({}).exitCode, 3);
    qvtest::writeFile(checkout_ / "main.cpp", "int main() { return undeclared; }\n");
    const ScriptResult result = run({"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(result.err, buildingLine() + "The build failed; see " + log().string() + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(qvtest::readFile(log()).find("undeclared"), std::string::npos);
}

} // namespace
