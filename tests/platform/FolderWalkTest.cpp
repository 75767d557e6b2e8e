/*
 * Checks how folders and files are made inside an opened folder. OpenFolderBelow creates each
 * missing level under a FolderHandle, and a symlink anywhere on the way fails with ELOOP naming
 * the link. NewFileInFolder writes its content first, then commits. CommitNew returns false when
 * the name is taken, while CommitReplacing replaces a file or link but throws for a folder. A file
 * never committed leaves no name behind.
 */
#include "platform/FileError.h"
#include "platform/FolderWalk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Sorted because directory_iterator gives no order, so the result can be compared with a fixed
// list.
std::vector<std::string> NamesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderWalk, FoldersBelowAreMadeAndALinkOnTheWayIsRefused)
{
    qvtest::TempDir dir;
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "root/a");
    fs::create_directory_symlink(dir / "outside", dir / "root/a/link");
    const FolderHandle root = OpenFolder((dir / "root").string());
    const FolderHandle made = OpenFolderBelow(root, {"a", "b", "c"});
    EXPECT_EQ(made.Path(), (dir / "root/a/b/c").string());
    EXPECT_TRUE(fs::is_directory(dir / "root/a/b/c"));
    // A link as the last name and a link with more names after it must both fail, each naming the
    // link itself.
    for (const std::vector<std::string> &through : {std::vector<std::string>{"a", "link"},
                                                     std::vector<std::string>{"a", "link", "deeper"}}) {
        try {
            OpenFolderBelow(root, through);
            ADD_FAILURE() << "a link was followed";
        } catch (const FileError &e) {
            EXPECT_EQ(e.Code(), ELOOP);
            EXPECT_EQ(e.Path(), (dir / "root/a/link").string());
        }
    }
    // Nothing was created through the link, not even the "deeper" folder of the second case.
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
}

TEST(FolderWalk, ANewFileTakesAFreeNameOrReplacesWhatHasIt)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "outside.txt", "outside");
    qvtest::writeFile(dir / "in/taken.txt", "old");
    fs::create_symlink(dir / "outside.txt", dir / "in/link.txt");
    fs::create_directories(dir / "in/folder");
    const FolderHandle folder = OpenFolder((dir / "in").string());
    // Returns the writer uncommitted, so each case picks how to commit, or drops it without
    // committing.
    const auto written = [&](const std::string &name) {
        auto file = std::make_unique<NewFileInFolder>(folder, name);
        file->Write("new " + name);
        return file;
    };

    EXPECT_TRUE(written("free.txt")->CommitNew());
    EXPECT_EQ(qvtest::readFile(dir / "in/free.txt"), "new free.txt");

    auto taken = written("taken.txt");
    EXPECT_TRUE(taken->TargetExists());
    // A taken name gives false rather than an exception, and the old content stays as it was.
    EXPECT_FALSE(taken->CommitNew());
    EXPECT_EQ(qvtest::readFile(dir / "in/taken.txt"), "old");
    taken->Flush();
    taken->CommitReplacing();
    EXPECT_EQ(qvtest::readFile(dir / "in/taken.txt"), "new taken.txt");

    written("link.txt")->CommitReplacing(); // the link goes, not what it points to
    EXPECT_FALSE(fs::is_symlink(dir / "in/link.txt"));
    EXPECT_EQ(qvtest::readFile(dir / "outside.txt"), "outside");

    EXPECT_THROW(written("folder")->CommitReplacing(), FileError);
    EXPECT_TRUE(fs::is_directory(dir / "in/folder"));

    written("dropped.txt"); // never committed: nothing stays
    // Only the four committed or existing names remain, with no trace of "dropped.txt" or of any
    // other name.
    EXPECT_EQ(NamesIn(dir / "in"), (std::vector<std::string>{"folder", "free.txt", "link.txt", "taken.txt"}));
}

} // namespace
