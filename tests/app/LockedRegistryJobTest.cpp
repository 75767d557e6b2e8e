// Jobs run while another process holds a write transaction on the registry:
// the run starts and works all the same, and a result that cannot be saved
// is reported, never lost in silence.
#include "QuorvixRunner.h"

#include "engine/JobRun.h"
#include "platform/DataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>

namespace {

using qv::TStringList;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string JobA = "LOCKEDREGISTRYAA";
const std::string JobB = "LOCKEDREGISTRYBB";

// Another process's write transaction on registry.db, held until the file
// release exists.
class RegistryHolder {
public:
    explicit RegistryHolder(const fs::path &release)
    {
        process_.start("/usr/bin/python3", {QUORVIX_TESTS_DIR "/app/hold_registry.py",
                                            QString::fromStdString((qv::DataFolder() / "registry.db").string()),
                                            QString::fromStdString(release.string())});
        locked_ = process_.waitForReadyRead(20000) && process_.readLine().trimmed() == "locked";
    }
    ~RegistryHolder()
    {
        if (!process_.waitForFinished(70000))
            process_.kill();
    }
    bool Locked() const { return locked_; }

private:
    QProcess process_;
    bool locked_ = false;
};

class LockedRegistry : public ::testing::Test {
protected:
    LockedRegistry()
    {
        qvtest::writeFile(dir / "In/a.txt", "a");
        qvtest::storeJob(JobA,
                         {"Name=A", "LastExecutionResult=Earlier", "ExecuteOne=1", "ExecuteOneJob=" + JobB},
                         {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                         {TStringList{"Type=0", "Path=" + (dir / "Out").string()}});
        qvtest::storeJob(JobB, {"Name=B"});
    }

    qvtest::TempDir dir;
};

// The holder lets go once the run has copied: the run started, and worked,
// while the registry was locked, and then saved its result.
TEST_F(LockedRegistry, ARunStartsWhileAnotherProcessWrites)
{
    const qvtest::ProgramResult result = [&] {
        RegistryHolder holder(dir / "Out/a.txt");
        EXPECT_TRUE(holder.Locked());
        return qvtest::runQuorvix({JobA});
    }();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(qvtest::readFile(dir / "Out/a.txt"), "a");
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");
    EXPECT_EQ(qvtest::loadJob(JobB).Values("LastExecutionResult"), "Success");
}

// Held through the whole run (for the registry's busy timeout, some seconds):
// the failed save is the run's last error line and the program's error, and
// the follow-up job its outcome chose still runs.
TEST_F(LockedRegistry, AResultThatCannotBeSavedIsReportedAndTheFollowUpStillRuns)
{
    const qvtest::ProgramResult result = [&] {
        RegistryHolder holder(qv::GetLogFileName(JobB));
        EXPECT_TRUE(holder.Locked());
        return qvtest::runQuorvix({JobA});
    }();
    const std::string error = "The result of the run could not be saved: Cannot write the registry database " +
                              (qv::DataFolder() / "registry.db").string() + ": database is locked";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Job \"A\" (" + JobA + "): " + error + "\n");
    const Lines log = logLines(JobA);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(Lines(log.end() - 3, log.end()), (Lines{"ERROR! " + error, "- - - Job completed - - -", ""}));
    EXPECT_EQ(qvtest::readFile(dir / "Out/a.txt"), "a");
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Earlier");
    EXPECT_EQ(qvtest::loadJob(JobB).Values("LastExecutionResult"), "Success");
}

} // namespace
