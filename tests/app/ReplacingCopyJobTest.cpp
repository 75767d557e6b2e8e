// Copy jobs over existing targets, run as cron runs them: the copies go in
// place a batch at a time, yet the log tells every file in order and only
// once it is in place, and a killed run leaves each target old or new, whole
// (a new target whole or absent).
#include "QuorvixRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

using qv::TStringList;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string Job = "REPLACINGCOPYJOB";

std::string nameOf(int i)
{
    return "f" + std::to_string(1000 + i) + ".txt"; // listed in this order
}

class ReplacingCopyJob : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    const std::string out = (dir / "Out").string();

    void storeCopyJob(const std::string &overwrite)
    {
        qvtest::storeJob(Job, {"Name=Backup", "LogLevel=2"},
                         {TStringList{"Type=1", "Path=" + in, "FilterFilenameEnabled=1", "FilterFilename=*.txt"}},
                         {TStringList{"Type=0", "Path=" + out + "/", "Overwrite=" + overwrite}});
    }
};

// Existing targets, a new one and a read-only one the rule keeps: each file's
// line comes in list order, whichever way its copy went.
TEST_F(ReplacingCopyJob, EveryFileIsToldInOrder)
{
    for (int i = 0; i < 4; ++i) {
        qvtest::writeFile(dir / "In" / nameOf(i), "new");
        if (i != 2)
            qvtest::writeFile(dir / "Out" / nameOf(i), "old");
    }
    chmod((dir / "Out" / nameOf(1)).c_str(), 0444);
    storeCopyJob("2"); // unless read-only
    qvtest::runJob(Job, 2);

    Lines copies;
    for (const std::string &line : logLines(Job))
        if (line.find(" to ") != std::string::npos)
            copies.push_back(line);
    const auto copied = [&](int i) { return in + "/" + nameOf(i) + " to " + out + "/" + nameOf(i); };
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0], "Copied " + copied(0));
    EXPECT_TRUE(copies[1].starts_with("ERROR! Failed to copy " + copied(1))) << copies[1];
    EXPECT_EQ(copies[2], "Copied " + copied(2));
    EXPECT_EQ(copies[3], "Copied " + copied(3));
    for (int i : {0, 2, 3})
        EXPECT_EQ(qvtest::readFile(dir / "Out" / nameOf(i)), "new");
    EXPECT_EQ(qvtest::readFile(dir / "Out" / nameOf(1)), "old");
}

// Killed while batches of copies go in place: every target holds its old
// content or its new one, whole, and every file the log calls copied holds the
// new. A kill between a copy's temporary name and its rename may leave that
// hidden temporary file beside the targets.
TEST_F(ReplacingCopyJob, AKilledRunLeavesEveryTargetOldOrNew)
{
    constexpr int files = 3000;
    const std::string oldContent(3000, 'o');
    const std::string newContent(5000, 'n');
    for (int i = 0; i < files; ++i) {
        qvtest::writeFile(dir / "In" / nameOf(i), newContent);
        qvtest::writeFile(dir / "Out" / nameOf(i), oldContent);
    }
    storeCopyJob("1");
    // Killed once the first batch is in place.
    const bool killed = qvtest::killQuorvixWhen(
        {Job}, [&](pid_t) { return fs::file_size(dir / "Out" / nameOf(0)) == newContent.size(); });
    EXPECT_TRUE(killed) << "the run ended before it could be killed";

    int renewed = 0;
    for (int i = 0; i < files; ++i) {
        const std::string content = qvtest::readFile(dir / "Out" / nameOf(i));
        ASSERT_TRUE(content == oldContent || content == newContent) << nameOf(i) << ": " << content.size();
        renewed += content == newContent;
    }
    EXPECT_GT(renewed, 0);
    for (const std::string &line : logLines(Job)) {
        if (line.starts_with("Copied ")) {
            EXPECT_EQ(qvtest::readFile(line.substr(line.rfind(" to ") + 4)), newContent) << line;
        }
    }
    std::set<std::string> others;
    for (const auto &entry : fs::directory_iterator(dir / "Out"))
        if (entry.path().filename().string().find(".qvtmp-") != std::string::npos)
            others.insert(entry.path().filename().string());
    EXPECT_LE(others.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "Out"), fs::directory_iterator())),
              files + others.size());
}

// Killed while fresh copies are made, several at once: a target is there
// whole or not at all, with no temporary file beside it.
TEST_F(ReplacingCopyJob, AKilledRunOfFreshCopiesLeavesEveryTargetWholeOrAbsent)
{
    constexpr int files = 3000;
    const std::string content(5000, 'n');
    for (int i = 0; i < files; ++i)
        qvtest::writeFile(dir / "In" / nameOf(i), content);
    storeCopyJob("1");
    const bool killed = qvtest::killQuorvixWhen({Job}, [&](pid_t) { return fs::exists(dir / "Out" / nameOf(100)); });
    EXPECT_TRUE(killed) << "the run ended before it could be killed";

    int copied = 0;
    for (const auto &entry : fs::directory_iterator(dir / "Out")) {
        ASSERT_EQ(qvtest::readFile(entry.path()), content) << entry.path();
        ++copied;
    }
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, files);
    for (const std::string &line : logLines(Job)) {
        if (line.starts_with("Copied ")) {
            EXPECT_EQ(qvtest::readFile(line.substr(line.rfind(" to ") + 4)), content) << line;
        }
    }
}

} // namespace
