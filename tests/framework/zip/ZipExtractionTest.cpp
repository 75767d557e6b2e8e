/*
 * Checks extracting zip entries through shared worker threads. Entries are queued with Add, Next
 * hands back the path of each placed file in queue order, and Window bounds how many may wait.
 * Each test builds an archive in memory, then checks placement order, the limit on open files,
 * replacing an existing file whole, refusing to write through links, and stopping at a damaged
 * entry.
 */
#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipExtraction.h"
#include "framework/zip/ZipFile.h"
#include "framework/zip/ZipWorkers.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "LowOpenFilesLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using qv::TZipExtraction;
using qv::TZipFile;

std::vector<std::string> NamesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // Sorted so the check does not depend on the order in which the folder lists its items.
    std::sort(names.begin(), names.end());
    return names;
}

TZipFile Archive(const std::vector<std::pair<std::string, std::string>> &members)
{
    TZipFile zip;
    for (const auto &[name, data] : members)
        zip.SetData(zip.AddFile(name, 0x20), data);
    return zip;
}

// Many entries go through the workers at once; they come out in order and whole.
TEST(ZipExtraction, ManyEntriesArePlacedInTheOrderTheyWereQueued)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 700; ++i)
        members.emplace_back("d" + std::to_string(i % 7) + "/f" + std::to_string(i), std::string(i * 37, 'a' + i % 26));
    // Same name as entry 5: the archive keeps a single entry for it, so Count stays at 700.
    members.emplace_back("d5/f5", "replaced by a later entry of the same name");
    const TZipFile zip = Archive(members);
    qvtest::TempDir dir;
    qv::ZipWorkers workers;
    TZipExtraction extraction(zip, (dir / "out").string(), workers);
    std::vector<std::string> placed;
    for (int i = 0; i < zip.Count(); ++i) {
        extraction.Add(i, true);
        // Draining down to Window after each Add keeps the queue bounded, while Next returns paths
        // in the order the entries were added.
        while (extraction.Queued() > extraction.Window())
            placed.push_back(extraction.Next());
    }
    while (extraction.Queued() > 0)
        placed.push_back(extraction.Next());
    ASSERT_EQ(placed.size(), 700u); // the same name is one entry
    for (int i = 0; i < zip.Count(); ++i) {
        EXPECT_EQ(placed[i], (dir / "out" / zip.Entry(i).Name).string());
        // Each placed file holds that entry's archive data, so no file was cut short or swapped.
        EXPECT_EQ(qvtest::readFile(placed[i]), zip.GetData(i)) << i;
    }
}

// An extracted entry stays open until it is put in place: however many cores
// there are, the files open at once must stay within the process's limit.
TEST(ZipExtraction, ExtractingManyEntriesStaysWithinTheLimitOfOpenFiles)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 300; ++i)
        members.emplace_back("f" + std::to_string(i), std::string(1000 + i, 'a' + i % 26));
    const TZipFile zip = Archive(members);
    qvtest::TempDir dir;
    // From here the process may open only 40 more files than it has open now, until the end of the
    // test.
    const qvtest::LowOpenFilesLimit limit(40);
    qv::ZipWorkers workers;
    TZipExtraction extraction(zip, (dir / "out").string(), workers);
    for (int i = 0; i < zip.Count(); ++i) {
        extraction.Add(i, true);
        // Queued entries hold files open, so the window must keep them within the 40 allowed.
        while (extraction.Queued() > extraction.Window())
            extraction.Next();
    }
    while (extraction.Queued() > 0)
        extraction.Next();
    for (int i = 0; i < zip.Count(); ++i)
        EXPECT_EQ(qvtest::readFile(dir / "out" / zip.Entry(i).Name), zip.GetData(i)) << i;
}

// A file in the way is replaced whole or not at all: a flush that fails
// leaves the old content and no temporary file.
TEST(ZipExtraction, AReplacementIsFlushedFirstAndAFailedFlushKeepsTheOldFile)
{
    const TZipFile zip = Archive({{"a.txt", "new content"}});
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "out/a.txt", "old content");
    {
        // Every flush fails with EIO while this lives; its scope closes before the checks below.
        qv::ScopedFileFault fault(qv::FileFault::Sync, EIO);
        qv::ZipWorkers workers;
        TZipExtraction extraction(zip, (dir / "out").string(), workers);
        extraction.Add(0, true);
        try {
            // Next puts the entry in place, so the failed flush surfaces here as a FileError with
            // EIO.
            extraction.Next();
            ADD_FAILURE() << "no error";
        } catch (const qv::FileError &e) {
            EXPECT_EQ(e.Code(), EIO);
        }
    }
    EXPECT_EQ(qvtest::readFile(dir / "out/a.txt"), "old content");
    // No temporary file is left next to the old one.
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"a.txt"});
    // With the fault gone, the same extraction replaces the file.
    zip.ExtractToFolder(0, (dir / "out").string(), true);
    EXPECT_EQ(qvtest::readFile(dir / "out/a.txt"), "new content");
}

// Links planted below the folder are replaced or refused, never written through.
TEST(ZipExtraction, NothingIsWrittenThroughALink)
{
    const TZipFile zip = Archive({{"file-link", "replaces the link"}, {"folder-link/x.txt", "refused"}});
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "outside/target.txt", "untouched");
    fs::create_directories(dir / "out");
    fs::create_symlink(dir / "outside/target.txt", dir / "out/file-link");
    fs::create_directory_symlink(dir / "outside", dir / "out/folder-link");

    // The link to a file is itself replaced by a regular file holding the data, and its target
    // stays untouched.
    zip.ExtractToFolder(0, (dir / "out").string(), true);
    EXPECT_FALSE(fs::is_symlink(dir / "out/file-link"));
    EXPECT_EQ(qvtest::readFile(dir / "out/file-link"), "replaces the link");
    try {
        // A path through the folder link is refused with ELOOP, and the error message names the
        // link.
        zip.ExtractToFolder(1, (dir / "out").string(), true);
        ADD_FAILURE() << "no error";
    } catch (const qv::FileError &e) {
        EXPECT_EQ(e.Code(), ELOOP);
        EXPECT_NE(std::string(e.what()).find("folder-link"), std::string::npos) << e.what();
    }
    EXPECT_EQ(qvtest::readFile(dir / "outside/target.txt"), "untouched");
    // Nothing new appeared beside the target either.
    EXPECT_EQ(NamesIn(dir / "outside"), std::vector<std::string>{"target.txt"});
}

TEST(ZipExtraction, ADamagedEntryStopsTheEntriesAfterItButNotThoseBefore)
{
    TZipFile zip = Archive({{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}});
    std::ostringstream bytes;
    zip.SaveToStream(bytes);
    std::string damaged = bytes.str();
    // rfind finds the name's last copy, in the central directory, which follows that record's
    // fixed 46 bytes; the CRC-32 sits 16 bytes into the record, and one bit of it is flipped.
    damaged[damaged.rfind("2.txt") - 46 + 16] ^= 0x01; // the central CRC-32 of 2.txt
    std::istringstream in(damaged);
    // The archive still loads; the damage shows only when the entry's data is checked.
    ASSERT_TRUE(zip.LoadFromStream(in));
    qvtest::TempDir dir;
    qv::ZipWorkers workers;
    TZipExtraction extraction(zip, (dir / "out").string(), workers);
    for (int i = 0; i < 3; ++i)
        extraction.Add(i, true);
    // The entry before the damage is placed normally.
    EXPECT_EQ(extraction.Next(), (dir / "out/1.txt").string());
    EXPECT_THROW(extraction.Next(), qv::EZipFileCRCError);
    // Neither the damaged entry nor the one after it reached the folder.
    EXPECT_EQ(NamesIn(dir / "out"), std::vector<std::string>{"1.txt"});
}

} // namespace
