#include "platform/FolderLookahead.h"

#include "platform/FileError.h"
#include "support/ScanTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Sets the number of listing threads for one scope.
struct ListingThreadsScope {
    explicit ListingThreadsScope(int threads) { SetListingThreads(threads); }
    ~ListingThreadsScope() { SetListingThreads(-1); }
};

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A folder as text: its values, then each entry with its error ("!") and mark ("+").
std::string describe(const LookaheadFolder &folder)
{
    std::string text = folder.Named + " | " + folder.Path + " | " + folder.Relative + " |";
    if (folder.Excluded)
        return text + " excluded";
    text += folder.Error.empty() ? "" : " " + folder.Error;
    for (size_t i = 0; i < folder.Entries.size(); ++i) {
        const DirEntry &entry = folder.Entries[i];
        text += " " + entry.Name;
        if (entry.Error)
            text += "!" + std::to_string(entry.Error);
        if (i == folder.MarkErrorAt)
            return text + " mark failed";
        if (i < folder.Marks.size() && folder.Marks[i])
            text += "+";
    }
    return text;
}

// What a walk hands over, a line per folder; the error that ended it last.
std::vector<std::string> walked(const fs::path &start, int threads, const FolderLookaheadOptions &options)
{
    const ListingThreadsScope scope(threads);
    std::vector<std::string> lines;
    try {
        FolderLookahead walk(start.string(), "Root", options);
        while (const std::unique_ptr<LookaheadFolder> folder = walk.Next())
            lines.push_back(describe(*folder));
    } catch (const std::exception &e) {
        lines.push_back(std::string("threw ") + e.what());
    }
    return lines;
}

// The walk as one thread does it, recursively, for comparison.
void referenceWalk(const std::string &named, const std::string &relative, const FolderLookaheadOptions &options,
                   std::vector<std::string> &lines)
{
    LookaheadFolder folder;
    folder.Named = named;
    folder.Path = endsWith(named, "/") ? named : named + "/";
    folder.Relative = relative;
    try {
        folder.Excluded = options.Exclude && options.Exclude(named);
    } catch (const std::exception &e) {
        lines.push_back(std::string("threw ") + e.what());
        throw;
    }
    if (!folder.Excluded) {
        try {
            folder.Entries = ListDirectory(folder.Path, options.Fields);
        } catch (const FileError &e) {
            folder.Error = e.what();
        }
        for (size_t i = 0; options.Mark && i < folder.Entries.size(); ++i) {
            try {
                folder.Marks.push_back(folder.Entries[i].IsFile() && options.Mark(folder.Path, folder.Entries[i]));
            } catch (const std::exception &) {
                folder.MarkErrorAt = i;
                break;
            }
        }
    }
    lines.push_back(describe(folder));
    if (!options.Recursive)
        return;
    for (const DirEntry &entry : folder.Entries)
        if (entry.IsDirectory() && !entry.IsLink)
            referenceWalk(folder.Path + entry.Name, relative.empty() ? entry.Name : relative + "/" + entry.Name,
                          options, lines);
}

std::vector<std::string> referenceLines(const fs::path &start, const FolderLookaheadOptions &options)
{
    std::vector<std::string> lines;
    try {
        referenceWalk(start.string(), "Root", options, lines);
    } catch (const std::exception &) {
    }
    return lines;
}

FolderLookaheadOptions textFilesOutsideSub3()
{
    FolderLookaheadOptions options;
    options.Recursive = true;
    options.Exclude = [](const std::string &named) { return endsWith(named, "/sub3"); };
    options.Mark = [](const std::string &, const DirEntry &file) { return endsWith(file.Name, ".txt"); };
    return options;
}

// Whatever the threads do first, the walker gets every folder in the order
// and with the contents of the one-thread walk: files before subfolders,
// subfolders by bytes, excluded folders unlisted, links never walked.
TEST(FolderLookahead, HandsOverWhatTheRecursiveWalkFinds)
{
    const qvtest::ScanTree tree;
    for (const unsigned fields : {unsigned(ListNames), unsigned(ListAll)}) {
        FolderLookaheadOptions options = textFilesOutsideSub3();
        options.Fields = fields;
        const std::vector<std::string> expected = referenceLines(tree.path(), options);
        ASSERT_GT(expected.size(), 150u);
        for (const int threads : {0, 1, 2, 8})
            EXPECT_EQ(walked(tree.path(), threads, options), expected) << threads << " threads";
    }
    // Without subfolders: the start folder alone, as given.
    FolderLookaheadOptions flat = textFilesOutsideSub3();
    flat.Recursive = false;
    const std::vector<std::string> one = walked(tree.path().string() + "/", 8, flat);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one, referenceLines(tree.path().string() + "/", flat));
}

// A folder the user may not read is an Error of its own, in its place.
TEST(FolderLookahead, AnUnreadableFolderIsItsErrorInItsPlace)
{
    const qvtest::ScanTree tree(true);
    const FolderLookaheadOptions options = textFilesOutsideSub3();
    EXPECT_TRUE(qvtest::asUnprivilegedUser([&] {
        const std::vector<std::string> expected = referenceLines(tree.path(), options);
        const std::string closed = tree.path().string() + "/c d/closed | ";
        bool found = false;
        for (const std::string &line : expected)
            found = found || (line.rfind(closed, 0) == 0 && line.find("Permission denied") != std::string::npos);
        return found && walked(tree.path(), 0, options) == expected && walked(tree.path(), 8, options) == expected;
    }));
}

// What Mark or Exclude throws reaches the walker where the one-thread walk
// meets it: a mark error with the folder, after the files marked before it; an
// exclusion error from Next, after every folder before it.
TEST(FolderLookahead, ErrorsArriveInTheirPlace)
{
    const qvtest::ScanTree tree;
    FolderLookaheadOptions marks = textFilesOutsideSub3();
    marks.Mark = [](const std::string &path, const DirEntry &file) {
        if (endsWith(path, "/sub4/leaf-2/") && file.Name == "a.txt")
            throw std::runtime_error("no mark");
        return endsWith(file.Name, ".txt");
    };
    FolderLookaheadOptions exclusions = textFilesOutsideSub3();
    exclusions.Exclude = [](const std::string &named) {
        if (endsWith(named, "/c d/sub2"))
            throw std::runtime_error("no exclusion");
        return false;
    };
    for (const FolderLookaheadOptions &options : {marks, exclusions}) {
        const std::vector<std::string> expected = referenceLines(tree.path(), options);
        for (const int threads : {0, 8})
            EXPECT_EQ(walked(tree.path(), threads, options), expected) << threads << " threads";
    }
    const std::vector<std::string> lines = walked(tree.path(), 8, marks);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &line) { return endsWith(line, " a.log a.txt mark failed"); }),
              4);
    EXPECT_EQ(walked(tree.path(), 8, exclusions).back(), "threw no exclusion");
}

// Where the system gives no more threads, the walker lists alone.
TEST(FolderLookahead, WithoutThreadsTheWalkerListsAlone)
{
    const qvtest::ScanTree tree;
    const FolderLookaheadOptions options = textFilesOutsideSub3();
    const std::vector<std::string> expected = referenceLines(tree.path(), options);
    EXPECT_TRUE(qvtest::asUnprivilegedUser([&] {
        const rlimit one = {1, 1};
        return setrlimit(RLIMIT_NPROC, &one) == 0 && walked(tree.path(), 4, options) == expected;
    }));
}

int threadCount()
{
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// A walk left halfway (an abort) stops its threads and waits for them; a walk
// of one folder starts none.
TEST(FolderLookahead, LeftHalfwayItLeavesNoThreadBehind)
{
    const qvtest::ScanTree tree;
    const ListingThreadsScope scope(8);
    const int before = threadCount();
    for (const int taken : {1, 2, 40}) {
        FolderLookahead walk(tree.path().string(), "", textFilesOutsideSub3());
        for (int i = 0; i < taken; ++i)
            ASSERT_NE(walk.Next(), nullptr);
        if (taken == 1) {
            EXPECT_EQ(threadCount(), before + 8) << "started with the first subfolders";
        }
    }
    EXPECT_EQ(threadCount(), before);

    FolderLookaheadOptions flat = textFilesOutsideSub3();
    flat.Recursive = false;
    FolderLookahead walk(tree.path().string(), "", flat);
    ASSERT_NE(walk.Next(), nullptr);
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_EQ(threadCount(), before);
}

} // namespace
