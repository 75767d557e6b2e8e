// A job changes the attributes or dates of some files; its follow-up job
// finds exactly those by its filter. Run as cron runs them.
#include "QuorvixRunner.h"

#include "framework/values/TypedValue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using qv::TStringList;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string Change = "CHANGEJOBAAAAAAA";
const std::string Find = "FINDJOBBBBBBBBBB";

// In/a1.txt, In/a2.txt and In/b.txt; the follow-up job's copies go to Out.
class FollowUpFilterJob : public ::testing::Test {
protected:
    FollowUpFilterJob()
    {
        for (const char *name : {"a1.txt", "a2.txt", "b.txt"})
            qvtest::writeFile(dir / "In" / name, name);
    }

    // A folder source over In; filter values come after.
    TStringList folderSource(const Lines &filter) const
    {
        TStringList source{"Type=1", "Path=" + in};
        for (const std::string &value : filter)
            source.Add(value);
        return source;
    }

    // Stores the job that changes the "a*" files and, as its follow-up, the
    // one that copies what its filter finds; runs them.
    void runChangeThenFind(const TStringList &change, const Lines &findFilter)
    {
        TStringList action = change;
        action.Add("FilterFilenameEnabled=1");
        action.Add("FilterFilename=a*");
        qvtest::storeJob(Change, {"Name=Change", "ClearLog=1", "ExecuteOne=1", "ExecuteOneJob=" + Find},
                         {folderSource({})}, {action});
        qvtest::storeJob(Find, {"Name=Find", "ClearLog=1"}, {folderSource(findFilter)},
                         {TStringList{"Type=0", "Path=" + out}});
        qvtest::runJob(Change);
    }

    Lines copied() const
    {
        Lines names;
        if (fs::exists(out))
            for (const auto &entry : fs::directory_iterator(out))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The lines of the job's log between its one action's start and end lines.
    static Lines actionLines(const std::string &key)
    {
        const Lines log = qvtest::logLines(key);
        const auto start = std::find_if(log.begin(), log.end(), [](const std::string &line) {
            return line.ends_with(" action started + +");
        });
        const auto end = std::find_if(start, log.end(), [](const std::string &line) {
            return line.ends_with(" action completed - -");
        });
        return start == end ? Lines{} : Lines(start + 1, end);
    }

    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    const std::string out = (dir / "Out").string();
};

TEST_F(FollowUpFilterJob, AttributesThenAnAttributeFilter)
{
    runChangeThenFind({"Type=4", "AttributeHidden=1", "AttributeReadonly=1", "AttributeArchive=0"},
                      {"FilterFileAttributesEnabled=1", "FilterFileAttributeHidden=1", "FilterFileAttributeReadonly=1",
                       "FilterFileAttributeArchive=0", "FilterFileAttributeSystem=-1"});
    EXPECT_EQ(actionLines(Change), (Lines{"Changed attributes of " + in + "/a1.txt",
                                          "Changed attributes of " + in + "/a2.txt", "Dismissed " + in + "/b.txt"}));
    EXPECT_EQ(copied(), (Lines{"a1.txt", "a2.txt"}));
    EXPECT_EQ(qvtest::loadJob(Find).Values("LastExecutionResult"), "Success");
}

TEST_F(FollowUpFilterJob, DatesThenADateFilter)
{
    qv::TDateTime day = 0;
    qv::TryEncodeDate(2001, 2, 3, day);
    const std::string dayNumber = qv::FloatToStrDot(day);
    runChangeThenFind({"Type=5", "DateType=1", "DateDate=" + dayNumber, "DateTime=0.25"},
                      {"FilterFileDateToEnabled=1", "FilterFileDateToType=1", "FilterFileDateToDay=" + dayNumber,
                       "FilterFileDateToTime=0.5"});
    EXPECT_EQ(actionLines(Change), (Lines{"Changed date of  " + in + "/a1.txt", "Changed date of  " + in + "/a2.txt",
                                          "Dismissed " + in + "/b.txt"}));
    EXPECT_EQ(copied(), (Lines{"a1.txt", "a2.txt"}));
}

} // namespace
