/*
 * Tests FolderFromRoot, which opens a folder level by level from a root and refuses any level that
 * is no longer a real folder. It also tests PruneEmptyFolders, which removes empty folders beneath
 * an opened one. The cases mimic a scan having seen a tree and another program changing it before
 * the open. Later work through the opened object must act on the folders it opened, not on
 * whatever now bears their names.
 */
#include "platform/FileError.h"
#include "platform/FolderFromRoot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using namespace qv;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Root/a/b with a file, Outside/b beside it, a link to Root as a way in.
class FolderFromRootTest : public ::testing::Test {
protected:
    // Each fixture test gets a fresh tree: Root/a/b/f.txt, Outside/b/f.txt, and Way as a directory
    // link to Root.
    FolderFromRootTest()
    {
        qvtest::writeFile(dir / "Root/a/b/f.txt", "f");
        qvtest::writeFile(dir / "Outside/b/f.txt", "outside");
        fs::create_directory_symlink(dir / "Root", dir / "Way");
    }

    // Builds a path string under the fixture's temporary directory.
    std::string at(const std::string &below) const { return (dir / below).string(); }

    qvtest::TempDir dir;
};

// What a scan found (Root/a/b, Outside/b, Way a link to Root) and what
// another program may have changed before an action goes down to a folder.
TEST(FolderFromRoot, EveryLevelBelowTheRootMustBeAFolderStill)
{
    using Change = std::function<void(const fs::path &)>;
    const Change none = [](const fs::path &) {};
    struct Case {
        std::string name, root, folder;
        Change change;
        int error;          // 0: opened
        // This counts levels below the root, so Root to Root/a/b gives 2 and a folder outside the
        // root gives 0.
        std::size_t depth;  // when opened
    };
    // A trailing slash on either the root or the folder must not change the result, as the first
    // two cases show.
    const Case cases[] = {
        {"the folder itself", "Root", "Root/a/b/", none, 0, 2},
        {"the root as its own folder", "Root/", "Root", none, 0, 0},
        {"a link to the root is the user's own way in", "Way", "Way/a/b", none, 0, 2},
        {"a folder outside the root is its own root", "Root/a/b", "Outside/b", none, 0, 0},
        {"a name that only starts like the root", "Root/a", "Root/ab",
         [](const fs::path &d) { fs::create_directory(d / "Root/ab"); }, 0, 0},
        {"a level replaced by a link", "Root", "Root/a/b",
         [](const fs::path &d) {
             // The real level is kept aside while a link to Outside takes its name, so following
             // the link would land in Outside/b.
             fs::rename(d / "Root/a", d / "Root/a.orig");
             fs::create_directory_symlink(d / "Outside", d / "Root/a");
         },
         FolderReplacedError, 0},
        {"the folder replaced by a link", "Root", "Root/a/b",
         [](const fs::path &d) {
             fs::rename(d / "Root/a/b", d / "Root/a/b.orig");
             fs::create_directory_symlink(d / "Outside/b", d / "Root/a/b");
         },
         FolderReplacedError, 0},
        {"a level replaced by a file", "Root", "Root/a/b",
         [](const fs::path &d) {
             fs::rename(d / "Root/a", d / "Root/a.orig");
             // A plain file now stands where the level was.
             qvtest::writeFile(d / "Root/a", "");
         },
         FolderReplacedError, 0},
        {"a level gone", "Root", "Root/a/b", [](const fs::path &d) { fs::rename(d / "Root/a", d / "Root/c"); },
         ENOENT, 0},
    };
    // Each case rebuilds the tree in its own directory, because the changes rename and replace
    // parts of it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TempDir tree;
        qvtest::writeFile(tree / "Root/a/b/f.txt", "f");
        qvtest::writeFile(tree / "Outside/b/f.txt", "outside");
        fs::create_directory_symlink(tree / "Root", tree / "Way");
        // The change is applied just before the open, standing for another program acting between
        // the scan and the action.
        c.change(tree.path());
        try {
            const FolderFromRoot opened((tree / c.root).string(), (tree / c.folder).string());
            EXPECT_EQ(c.error, 0);
            EXPECT_EQ(opened.Depth(), c.depth);
            // Folder() must resolve to the requested folder even when the root was reached through
            // the Way link.
            EXPECT_TRUE(fs::equivalent(opened.Folder().Path(), tree / c.folder));
        } catch (const FileError &e) {
            EXPECT_EQ(e.Code(), c.error) << e.what();
        }
    }
}

// Work through the open levels stays on the folders that were opened, even
// when they are renamed and a link takes their place meanwhile.
TEST_F(FolderFromRootTest, RemovalGoesThroughTheLevelsThatWereOpened)
{
    // The open happens before the tree is altered, so the object already holds the original
    // levels.
    const FolderFromRoot opened(at("Root"), at("Root/a/b"));
    fs::remove(dir / "Root/a/b/f.txt");
    fs::rename(dir / "Root/a", dir / "Root/a.orig");
    fs::create_directory_symlink(dir / "Outside", dir / "Root/a");
    // Level 2 is b, now empty; it must go from inside a.orig, not through the new link that
    // reaches Outside/b.
    opened.RemoveLevel(2);
    EXPECT_FALSE(fs::exists(dir / "Root/a.orig/b"));
    EXPECT_TRUE(fs::exists(dir / "Outside/b/f.txt"));
}

TEST_F(FolderFromRootTest, PruningLeavesLinksAndKeptFoldersAndNamesEachRemoval)
{
    // e/f and g are empty, kept/x sits under a kept folder, and Outside/empty is reachable only
    // through Root/a/link.
    for (const char *folder : {"Root/a/e/f", "Root/a/g", "Root/a/kept/x", "Outside/empty"})
        fs::create_directories(dir / folder);
    fs::create_directory_symlink(dir / "Outside", dir / "Root/a/link");
    const FolderFromRoot opened(at("Root"), at("Root/a"));
    Lines removed;
    // The first callback marks folders to keep, and the second receives the full path of each
    // removal.
    PruneEmptyFolders(
        opened.Folder(), [&](const std::string &path) { return path == at("Root/a/kept"); },
        [&](const std::string &path) { removed.push_back(path); });
    // Removal goes deepest first: removing e/f empties e, so e follows it, while b stays because
    // it still holds f.txt.
    EXPECT_EQ(removed, (Lines{at("Root/a/e/f"), at("Root/a/e"), at("Root/a/g")}));
    EXPECT_EQ(qvtest::namesIn(dir / "Root/a"), (Lines{"b", "kept", "link"}));
    // Keeping kept also spares its empty child x.
    EXPECT_TRUE(fs::is_directory(dir / "Root/a/kept/x"));
    // The link itself is left in place and is not followed into Outside.
    EXPECT_TRUE(fs::is_directory(dir / "Outside/empty"));
}

} // namespace
