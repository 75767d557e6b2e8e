// Jobs whose delete action removes the folders it empties, run as cron runs
// them, checked through their log and the folders left.
#include "QuorvixRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qv::TStringList;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string Job = "DELETEJOBAAAAAAA";

TEST(DeleteJob, EmptiedFoldersGoUpToTheRootOfTheSubfolder)
{
    struct Case {
        std::string name;
        TStringList source; // folder structure options of the folder source
        std::string removeParent;
        std::string removed; // the top-most folder removed, below the test folder
        Lines kept;
    };
    const Case cases[] = {
        {"no parents", {"KeepFolderStructure=1", "KeepRootFolder=0"}, "0", "In/x/y", {"In/x"}},
        {"no subfolder", {"KeepFolderStructure=0"}, "1", "In/x/y", {"In/x"}},
        {"subfolder below the scanned folder", {"KeepFolderStructure=1", "KeepRootFolder=0"}, "1", "In/x", {"In"}},
        {"subfolder with the scanned folder's name", {"KeepFolderStructure=1", "KeepRootFolder=1"}, "1", "In", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const std::string in = (dir / "In").string();
        qvtest::writeFile(dir / "In/x/y/a.txt", "a");
        TStringList source{"Type=1", "Path=" + in, "IncludeSubfolders=1"};
        for (int i = 0; i < c.source.Count(); ++i)
            source.Add(c.source[i]);
        qvtest::storeJob(Job, {"Name=Delete", "ClearLog=1"}, {source},
                         {TStringList{"Type=3", "RemoveCurrent=1", "RemoveParent=" + c.removeParent}});
        qvtest::runJob(Job);

        const Lines log = qvtest::logLines(Job);
        ASSERT_GE(log.size(), 6u);
        EXPECT_EQ(Lines(log.end() - 6, log.end() - 2), (Lines{
                                                            "+ + Delete action started + +",
                                                            "Deleted " + in + "/x/y/a.txt",
                                                            "Removed folder " + (dir / c.removed).string(),
                                                            "- - Delete action completed - -",
                                                        }));
        EXPECT_FALSE(fs::exists(dir / c.removed));
        for (const std::string &folder : c.kept)
            EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
        EXPECT_TRUE(fs::is_directory(dir.path()));
        EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");
    }
}

} // namespace
