// Jobs whose actions change or take away listed files, run as cron runs
// them, after another program (here a command of the same job) put a link to
// a folder outside the scanned tree in place of a scanned subfolder.
#include "QuorvixRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qv::TStringList;
namespace fs = std::filesystem;

// Each case below gets a fresh folder but reuses this job id, so storeJob replaces the job each
// time.
const std::string Job = "SWAPJOBAAAAAAAAA";

TEST(SwappedFolderJob, NoActionReachesThroughTheLink)
{
    struct Case {
        const char *name;
        // The action's settings; a Path=%out% entry is swapped for the case's own Out folder
        // before the job is stored.
        TStringList action;
    };
    // Each action, had it followed the link, would leave a mark on Outside/b.txt that a check
    // below sees: its content, its time, its write permission, or the names in Outside.
    const Case cases[] = {
        {"attributes", {"Type=4", "AttributeReadonly=1"}},
        {"dates", {"Type=5", "DateType=2", "DateDays=3", "DateDirection=-1"}},
        {"move", {"Type=1", "Path=%out%"}},
        {"rename", {"Type=2", "Path=*.bak"}},
        {"text replace", {"Type=9", "Path=outside", "PathReplace=changed", "PathMatchType=1"}},
        {"encryption", {"Type=12", "Password=secret"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const std::string in = (dir / "In").string();
        qvtest::writeFile(dir / "In/a.txt", "a");
        qvtest::writeFile(dir / "In/sub/b.txt", "inside");
        qvtest::writeFile(dir / "Outside/b.txt", "outside");
        const auto written = fs::last_write_time(dir / "Outside/b.txt");
        TStringList action;
        for (int i = 0; i < c.action.Count(); ++i)
            action.Add(c.action[i] == "Path=%out%" ? "Path=" + (dir / "Out").string() : c.action[i]);
        const std::string swap = "mv " + in + "/sub " + in + "/sub.orig && ln -s ../Outside " + in + "/sub";
        qvtest::storeJob(Job, {"Name=Swapped", "ClearLog=1"},
                         {TStringList{"Type=1", "Path=" + in, "IncludeSubfolders=1"}},
                         {TStringList{"Type=8", "Path=sh -c '" + swap + "'", "FilterFilenameEnabled=1",
                                      "FilterFilename=a.txt"},
                          action});
        qvtest::runJob(Job, 2);

        const std::vector<std::string> log = qvtest::logLines(Job);
        // The refusal is logged under the path the file was listed by, not under the link's
        // target.
        EXPECT_TRUE(std::ranges::any_of(log, [&](const std::string &line) {
            return line.starts_with("ERROR! Failed to ") && line.find(in + "/sub/b.txt") != std::string::npos &&
                   line.ends_with(" The file's folder is no longer the one it was found in");
        })) << ::testing::PrintToString(log);
        // Outside must come through untouched: no name added or taken, the same content and time,
        // and still writable by its owner.
        EXPECT_EQ(qvtest::namesIn(dir / "Outside"), std::vector<std::string>{"b.txt"});
        EXPECT_EQ(qvtest::readFile(dir / "Outside/b.txt"), "outside");
        EXPECT_EQ(fs::last_write_time(dir / "Outside/b.txt"), written);
        EXPECT_NE(fs::status(dir / "Outside/b.txt").permissions() & fs::perms::owner_write, fs::perms::none);
        // The real subfolder, moved aside, still holds its own file.
        EXPECT_EQ(qvtest::readFile(dir / "In/sub.orig/b.txt"), "inside");
    }
}

} // namespace
