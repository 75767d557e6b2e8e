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

// A single job key serves every case below; each case stores the job again under it, so only the
// last stored settings and log are checked after each run.
const std::string Job = "DELETEJOBAAAAAAA";

TEST(DeleteJob, EmptiedFoldersGoUpToTheRootOfTheSubfolder)
{
    // removeParent goes as it stands into the delete action's RemoveParent option; removed lists
    // the folders in the order their "Removed folder" lines must appear, and kept lists those that
    // must still be folders afterwards.
    struct Case {
        std::string name;
        TStringList source; // folder structure options of the folder source
        std::string removeParent;
        Lines removed; // below the test folder, in the order they go
        Lines kept;
    };
    // Read from the data: with RemoveParent=0, or without folder structure, only y goes; with
    // structure but no root folder, x goes too and In stays; with the root folder kept, In goes as
    // well.
    const Case cases[] = {
        {"no parents", {"KeepFolderStructure=1", "KeepRootFolder=0"}, "0", {"In/x/y"}, {"In/x"}},
        {"no subfolder", {"KeepFolderStructure=0"}, "1", {"In/x/y"}, {"In/x"}},
        {"subfolder below the scanned folder",
         {"KeepFolderStructure=1", "KeepRootFolder=0"}, "1", {"In/x/y", "In/x"}, {"In"}},
        {"subfolder with the scanned folder's name",
         {"KeepFolderStructure=1", "KeepRootFolder=1"}, "1", {"In/x/y", "In/x", "In"}, {}},
    };
    // Each case gets its own TempDir, so a folder one case removed is back for the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir dir;
        const std::string in = (dir / "In").string();
        // The only file lies two folders below In, so once it is deleted y, then x, then In can
        // each become empty.
        qvtest::writeFile(dir / "In/x/y/a.txt", "a");
        TStringList source{"Type=1", "Path=" + in, "IncludeSubfolders=1"};
        // The case's structure options come after the common folder source options.
        for (int i = 0; i < c.source.Count(); ++i)
            source.Add(c.source[i]);
        qvtest::storeJob(Job, {"Name=Delete", "ClearLog=1"}, {source},
                         {TStringList{"Type=3", "RemoveCurrent=1", "RemoveParent=" + c.removeParent}});
        qvtest::runJob(Job);

        // The expected block runs from the delete action's start line, through the one deletion
        // and one line per removed folder, to its end line.
        Lines expected{"+ + Delete action started + +", "Deleted " + in + "/x/y/a.txt"};
        for (const std::string &folder : c.removed)
            expected.push_back("Removed folder " + (dir / folder).string());
        expected.push_back("- - Delete action completed - -");
        const Lines log = qvtest::logLines(Job);
        // The block is compared with the log lines that end two before the last one. With three
        // removed folders it has 6 lines, compared with log[size-8, size-2); the assertion keeps
        // that range inside the log.
        ASSERT_GE(log.size(), expected.size() + 2);
        EXPECT_EQ(Lines(log.end() - std::ptrdiff_t(expected.size()) - 2, log.end() - 2), expected);
        for (const std::string &folder : c.removed)
            EXPECT_FALSE(fs::exists(dir / folder)) << folder;
        for (const std::string &folder : c.kept)
            EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
        // Even when In itself is removed, the test folder above it stays.
        EXPECT_TRUE(fs::is_directory(dir.path()));
        EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");
    }
}

// Another program (here a command of the same job) puts a link to a folder
// outside the tree in place of a scanned subfolder before the delete runs.
TEST(DeleteJob, NeverGoesThroughALinkThatReplacedAScannedFolder)
{
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    // In/sub and Outside get the same files and folders, so the link that replaces sub leads to a
    // tree with the same relative names.
    for (const fs::path &tree : {dir / "In/sub", dir / "Outside"}) {
        qvtest::writeFile(tree / "b.txt", "b");
        qvtest::writeFile(tree / "deep/c.txt", "c");
        fs::create_directories(tree / "deep/empty");
    }
    qvtest::writeFile(dir / "In/a.txt", "a");
    fs::create_directories(dir / "In/keep");
    // The shell moves sub aside as sub.orig and puts a relative link to Outside under the old
    // name.
    const std::string swap = "mv " + in + "/sub " + in + "/sub.orig && ln -s ../Outside " + in + "/sub";
    // The command is filtered to a.txt, so it runs once; in the log each action runs to its end
    // before the next one starts, so the swap happens before the delete reaches sub's files.
    qvtest::storeJob(Job, {"Name=Delete", "ClearLog=1"},
                     {TStringList{"Type=1", "Path=" + in, "IncludeSubfolders=1", "ExcludeFoldersEnabled=1",
                                  "ExcludeFolders=*/keep"}},
                     {TStringList{"Type=8", "Path=sh -c '" + swap + "'", "FilterFilenameEnabled=1",
                                  "FilterFilename=a.txt"},
                      TStringList{"Type=3", "RemoveCurrent=1", "RemoveParent=1", "RemoveEmptySubfolders=1"}});
    qvtest::runJob(Job, 2);

    // The reason the program appends when a file's folder turned into a link after scanning.
    const std::string replaced = " The file's folder is no longer the one it was found in";
    for (const std::string &line : {"Deleted " + in + "/a.txt", "ERROR! Failed to delete " + in + "/sub/b.txt" + replaced,
                                    "ERROR! Failed to delete " + in + "/sub/deep/c.txt" + replaced})
        EXPECT_TRUE(qvtest::logHasLine(Job, line)) << line;
    // Neither the link's target nor the moved-aside original lost a file.
    for (const char *kept : {"Outside/b.txt", "Outside/deep/c.txt", "In/sub.orig/b.txt", "In/sub.orig/deep/c.txt"})
        EXPECT_TRUE(fs::is_regular_file(dir / kept)) << kept;
    for (const char *kept : {"Outside/deep/empty", "In/keep"})
        EXPECT_TRUE(fs::is_directory(dir / kept)) << kept << ": excluded or outside the tree";
    // The link itself is left where the command put it.
    EXPECT_TRUE(fs::is_symlink(dir / "In/sub"));
}

} // namespace
