#include "engine/FileList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qv;

std::vector<std::string> listedNames(const TFileList &list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Records(i) ? list.Records(i)->Values("Name") : "<empty>");
    return names;
}

TEST(FileList, AddsEachFileOnceWithTheFirstSubfolder)
{
    TFileList list;
    TFileRecord &first = list.Add("/in/", "a.txt", "sub");
    TFileRecord &again = list.Add("/in/", "a.txt", "other");
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.Values("Subfolder"), "sub");
    EXPECT_EQ(list.Count(), 1);

    // an empty subfolder leaves no line at all
    TFileRecord &plain = list.Add("/in/", "b.txt", "");
    EXPECT_EQ(plain.Text(), "Folder=/in/\r\nName=b.txt\r\n");
}

TEST(FileList, IdentityIsExactButTheTrailingSlashIsOptional)
{
    TFileList list;
    list.Add("/in/", "a.txt", "");
    list.Add("/in/", "A.txt", "");
    list.Add("/In/", "a.txt", "");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Find("/in", "a.txt"), list.Records(0));
    EXPECT_EQ(list.Find("/in/", "A.txt"), list.Records(1));
    EXPECT_EQ(list.Find("/in/", "a.TXT"), nullptr);
    EXPECT_EQ(list.Find("/in/a", ".txt"), nullptr);
}

// A file is its directory entry: a folder reached by another path is the
// folder listed already, and the record keeps the first spelling. Hard links
// are two names, so two files.
TEST(FileList, AFolderReachedByAnotherPathIsTheListedFolder)
{
    qvtest::TempDir dir;
    const std::string in = (dir / "in").string();
    qvtest::writeFile(dir / "in/a.txt", "a");
    std::filesystem::create_directories(dir / "other");
    std::filesystem::create_directory_symlink(dir / "in", dir / "link");
    std::filesystem::create_hard_link(dir / "in/a.txt", dir / "in/hard.txt");

    TFileList list;
    list.AddFile(in + "/", "a.txt", "first");
    for (const std::string &folder :
         {in, dir.path().string() + "//in/", in + "/./", (dir / "other/../in/").string(), (dir / "link/").string()}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(list.AddFile(folder, "a.txt", "second"), 0);
    }
    EXPECT_EQ(list.Records(0)->Text(), "Folder=" + in + "/\r\nName=a.txt\r\nSubfolder=first\r\n");
    EXPECT_EQ(list.AddFile((dir / "link/").string(), "hard.txt", ""), 1);
    EXPECT_EQ(list.Folder(1), in + "/");
    EXPECT_EQ(list.AddFile((dir / "other/").string(), "a.txt", ""), 2);
    EXPECT_EQ(list.Count(), 3);
}

TEST(FileList, RemovingEmptiesTheSlotAndAnAddAfterwardsAppends)
{
    TFileList list;
    list.Add("/in/", "a.txt", "");
    list.Add("/in/", "b.txt", "");
    EXPECT_FALSE(list.Remove("/in/", "c.txt"));
    EXPECT_TRUE(list.Remove("/in", "a.txt"));
    EXPECT_FALSE(list.Remove("/in/", "a.txt"));
    EXPECT_EQ(listedNames(list), (std::vector<std::string>{"<empty>", "b.txt"}));
    EXPECT_EQ(list.Find("/in/", "a.txt"), nullptr);

    list.Add("/in/", "a.txt", "");
    EXPECT_EQ(listedNames(list), (std::vector<std::string>{"<empty>", "b.txt", "a.txt"}));
}

TEST(FileList, AppendedDuplicatesAreFoundAndRemovedInListOrder)
{
    TFileList list;
    list.Add("/out/", "a.txt", "listed");
    list.Remove("/out/", "b.txt");
    for (const char *subfolder : {"first", "second"}) {
        TFileList newFiles;
        newFiles.Add("/out/", "a.txt", subfolder);
        list.Append(std::move(newFiles));
    }
    ASSERT_EQ(list.Count(), 3);

    EXPECT_EQ(list.Find("/out/", "a.txt")->Values("Subfolder"), "listed");
    EXPECT_TRUE(list.Remove("/out/", "a.txt"));
    EXPECT_EQ(list.Find("/out/", "a.txt"), list.Records(1));
    EXPECT_EQ(list.Records(1)->Values("Subfolder"), "first");
    EXPECT_TRUE(list.Remove("/out/", "a.txt"));
    EXPECT_EQ(list.Find("/out/", "a.txt"), list.Records(2));
    EXPECT_TRUE(list.Remove("/out/", "a.txt"));
    EXPECT_EQ(list.Find("/out/", "a.txt"), nullptr);
}

// Appending a list moves its files over: names, folders (shared or new),
// records with their extra values, in order, emptied slots left out.
TEST(FileList, AppendingAListMovesItsFilesAndRecords)
{
    TFileList list;
    list.Add("/in/", "x.txt", "");
    TFileList newFiles;
    newFiles.AddFile("/out/", "a.txt", "sub");
    newFiles.Add("/in/", "b.txt", "").SetValue("Note", "kept");
    newFiles.AddFile("/out/", "gone.txt", "");
    newFiles.Remove("/out/", "gone.txt");
    const std::string longName(100000, 'n'); // beyond one block of names
    newFiles.AddFile("/out/", longName, "");
    list.Append(std::move(newFiles));

    EXPECT_EQ(listedNames(list), (std::vector<std::string>{"x.txt", "a.txt", "b.txt", longName}));
    EXPECT_EQ(list.Records(1)->Text(), "Folder=/out/\r\nName=a.txt\r\nSubfolder=sub\r\n");
    EXPECT_EQ(list.Records(2)->Values("Note"), "kept");
    EXPECT_EQ(list.Find("/in", "b.txt"), list.Records(2));
    EXPECT_EQ(list.Find("/out/", longName), list.Records(3));
    EXPECT_EQ(list.Find("/out/", "gone.txt"), nullptr);
    // the moved-from list is empty and usable
    EXPECT_EQ(newFiles.Count(), 0);
    EXPECT_EQ(newFiles.AddFile("/out/", "a.txt", ""), 0);
}

// What walkers read without making records.
TEST(FileList, SlotValuesWithoutRecords)
{
    TFileList list;
    EXPECT_EQ(list.AddFile("/in/", "a.txt", "sub"), 0);
    EXPECT_EQ(list.AddFile("/in", "a.txt", "other"), 0);
    EXPECT_EQ(list.AddFile("/in/", "", ""), 1);
    ASSERT_TRUE(list.Listed(0));
    EXPECT_EQ(list.Folder(0), "/in/");
    EXPECT_EQ(list.Name(0), "a.txt");
    EXPECT_EQ(list.Subfolder(0), "sub");
    EXPECT_EQ(list.Name(1), "");
    EXPECT_EQ(list.Subfolder(1), "");
    list.Remove("/in/", "a.txt");
    EXPECT_FALSE(list.Listed(0));
}

// The folder a scan found each file under, kept through an append; a file
// listed without one is its own folder's. Folders a scan left out, told with
// or without their "/".
TEST(FileList, RootsAndExcludedFolders)
{
    TFileList list;
    list.AddFile("/in/sub/", "a.txt", "sub", "/in");
    list.AddFile("/in/sub/", "a.txt", "", "/other");
    list.AddFile("/single/", "b.txt", "");
    list.ExcludeFolder("/in/keep/");
    TFileList newFiles;
    newFiles.AddFile("/in/sub/deep/", "c.txt", "sub/deep", "/in");
    newFiles.ExcludeFolder("/in/skip");
    list.Append(std::move(newFiles));
    EXPECT_EQ(list.Root(0), "/in");
    EXPECT_EQ(list.Root(1), "/single/");
    EXPECT_EQ(list.Root(2), "/in");
    EXPECT_TRUE(list.Excluded("/in/keep"));
    EXPECT_TRUE(list.Excluded("/in/skip/"));
    EXPECT_FALSE(list.Excluded("/in/keep/x"));
    EXPECT_FALSE(list.Excluded("/in"));
}

// Files usually come folder by folder, but not always: each keeps its own
// folder and subfolder when they change from file to file.
TEST(FileList, FoldersAndSubfoldersChangingFromFileToFile)
{
    TFileList list;
    EXPECT_EQ(list.AddFile("/a/", "x", "s1"), 0);
    EXPECT_EQ(list.AddFile("/b/", "x", "s2"), 1);
    EXPECT_EQ(list.AddFile("/a/", "y", "s2"), 2);
    EXPECT_EQ(list.AddFile("", "x", ""), 3);
    EXPECT_EQ(list.AddFile("/a", "x", "s9"), 0);
    EXPECT_EQ(list.AddFile("/b/", "y", "s1"), 4);
    const std::vector<std::string> expected = {"/a/ x s1", "/b/ x s2", "/a/ y s2", " x ", "/b/ y s1"};
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(std::string(list.Folder(i)) + " " + std::string(list.Name(i)) + " " +
                      std::string(list.Subfolder(i)),
                  expected[i]);
    EXPECT_EQ(list.Find("/b", "x"), list.Records(1));
    EXPECT_EQ(list.Find("", "x"), list.Records(3));
}

// Removing files from crowded stretches of the index must leave every other
// file findable, duplicates in list order, and the freed entries reusable.
TEST(FileList, RemovalsKeepEveryOtherFileFindable)
{
    constexpr int files = 5000;
    const auto folder = [](int i) { return "/d" + std::to_string(i % (files / 2) % 7) + "/"; };
    const auto name = [](int i) { return "f" + std::to_string(i % (files / 2)); };
    TFileList list;
    for (int i = 0; i < files; ++i) // each file twice: slots i and i + files / 2
        list.Append(std::make_unique<TFileRecord>(TFileRecord{"Folder=" + folder(i), "Name=" + name(i)}));
    for (int i = 0; i < files / 2; i += 3)
        ASSERT_TRUE(list.Remove(folder(i), name(i)));
    for (int i = 0; i < files / 2; ++i) {
        const int first = i % 3 == 0 ? i + files / 2 : i;
        ASSERT_EQ(list.Find(folder(i), name(i)), list.Records(first)) << i;
    }
    for (int i = 0; i < files / 2; i += 3) {
        ASSERT_TRUE(list.Remove(folder(i), name(i)));
        ASSERT_EQ(list.Find(folder(i), name(i)), nullptr);
        list.Add(folder(i), name(i), "again");
    }
    for (int i = 0; i < files / 2; ++i)
        ASSERT_EQ(list.Find(folder(i), name(i))->Values("Subfolder"), i % 3 == 0 ? "again" : "") << i;
}

// The index reads a name in words that overlap at its ends, so every length
// takes its own way through the hash: a name of each length is found again
// through a view of another buffer whose bytes go on differently after it.
TEST(FileList, NamesOfEveryLengthAreFoundAgain)
{
    const std::string bytes = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    TFileList list;
    for (std::size_t n = 0; n <= 40; ++n) {
        list.AddFile("/in/", bytes.substr(0, n), "");
        list.AddFile("/in/", bytes.substr(0, n) + "#", "");
    }
    for (std::size_t n = 0; n <= 40; ++n) {
        const std::string other = bytes.substr(0, n) + std::string(16, '!');
        EXPECT_EQ(list.AddFile("/in/", std::string_view(other).substr(0, n), ""), static_cast<int>(2 * n)) << n;
    }
    EXPECT_EQ(list.Count(), 82);
}

TEST(FileList, RecordsStayInPlaceWhileTheListGrows)
{
    TFileList list;
    TFileRecord &first = list.Add("/in/", "first.txt", "");
    first.SetValue("Note", "kept");
    for (int i = 0; i < 10000; ++i)
        list.Add("/in/", "file" + std::to_string(i), "");
    EXPECT_EQ(&first, list.Records(0));
    EXPECT_EQ(first.Values("Note"), "kept");
}

// A run over 100,000 files adds and finds each of them; with a search through
// the list this takes minutes, with the index well under a second.
// A hundred thousand files in a thousand folders, as a large scan gives them; a
// lookup that went linear would show as this test running into its time-out,
// and the speed itself is measured by the benchmarks.
TEST(FileList, ManyFilesAreFoundAndRemoved)
{
    constexpr int files = 100000;
    TFileList list;
    for (int i = 0; i < files; ++i)
        list.Add("/data/" + std::to_string(i % 1000) + "/", "file" + std::to_string(i), "");
    for (int i = 0; i < files; ++i)
        ASSERT_NE(list.Find("/data/" + std::to_string(i % 1000) + "/", "file" + std::to_string(i)), nullptr);
    for (int i = 0; i < files; i += 2)
        ASSERT_TRUE(list.Remove("/data/" + std::to_string(i % 1000) + "/", "file" + std::to_string(i)));
    EXPECT_EQ(list.Count(), files);
}

} // namespace
