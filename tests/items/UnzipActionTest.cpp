/*
 * Checks the unzip action: a job run opens each listed archive, filters its entries, writes the
 * passing ones below the extraction folder, logs each entry and adds the extracted files to the
 * file list. The fixture writes In/x.zip with five entries (a folder entry and a read-only file
 * among them) and lists it. Each test builds an ActionRun from a list and setting strings, calls
 * Execute on its worker, then compares the logged lines, the files under Out and the list records.
 * ScopedFileFault makes file writes fail while it is alive, and python3 scripts build the hostile
 * archives.
 */
#include "items/actions/UnzipAction.h"

#include "ItemTestSupport.h"
#include "framework/zip/ZipFile.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using ActionRun = JobItemRun<TUnzipActionThread>;

// The DOS date and time as a ZIP entry stores it: years since 1980 (44), month 1 and day 15 in the
// high half; hour 10, minute 30 and seconds in two-second steps (22, so 44) in the low half.
// DatesAndOnlyTheLowAttributeBitsAreTaken reads 2024-01-15 10:30:44 back from the extracted file.
constexpr uint32_t Jan15_2024_103044 = (44u << 25 | 1u << 21 | 15u << 16) | (10u << 11 | 30u << 5 | 22u);

// One entry to write. A name ending in '/' gives a folder entry with no data. attributes holds DOS
// bits: 0x20 comes back as faArchive, and 0x21 also adds faReadOnly.
struct Member {
    std::string name;
    std::string data;
    uint32_t attributes = 0x20;
};

// Replaces the archive at file with the members in the given order. Each entry is addressed by the
// index AddFile returns and gets the fixed date. The parent folder is created first because In
// does not exist before the fixture's first call.
void WriteArchive(const fs::path &file, const std::vector<Member> &members)
{
    fs::create_directories(file.parent_path());
    TZipFile zip;
    for (const Member &member : members) {
        const int index = zip.AddFile(member.name, member.attributes);
        zip.SetData(index, member.data);
        zip.SetFileDate(index, Jan15_2024_103044);
    }
    zip.SaveToFile(file.string());
}

// Files below root by relative path, with their contents.
std::map<std::string, std::string> FilesBelow(const fs::path &root)
{
    // Keys are paths relative to root, and only regular files are taken, so folders do not appear.
    // A missing root gives an empty map, which lets tests compare after remove_all or after a run
    // that wrote nothing.
    std::map<std::string, std::string> files;
    if (fs::exists(root))
        for (const auto &item : fs::recursive_directory_iterator(root))
            if (item.is_regular_file())
                files[fs::relative(item.path(), root).string()] = qvtest::readFile(item.path());
    return files;
}

// Wraps text in single quotes for the shell that std::system runs. Each embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Every test gets a fresh TempDir. dir is declared before the path members built from it, so it
// exists before they are initialised and before the constructor body writes x.zip.
class UnzipActionTest : public ::testing::Test {
protected:
    UnzipActionTest()
    {
        WriteArchive(dir / "In/x.zip", {{"a.txt", "a"},
                                        {"docs/", ""},
                                        {"docs/b.txt", "b"},
                                        {"docs/skip.log", "log"},
                                        {"deep/er/c.txt", "c", 0x21}});
        // The list starts with one record for x.zip with an empty subfolder. A job run appends the
        // files it extracts after it.
        list.Add(inPath, "x.zip", "");
    }

    qvtest::TempDir dir;
    // The trailing slash lets expected log lines and list entries be built by plain concatenation
    // of folder and name.
    const std::string inPath = (dir / "In").string() + "/";
    const std::string zipPath = inPath + "x.zip";
    const fs::path out = dir / "Out";
    const std::string outPath = out.string() + "/";
    TFileList list;
};

TEST_F(UnzipActionTest, AJobRunExtractsThePassingEntriesInArchiveOrder)
{
    // The regex (\.txt|/)$ passes names ending in .txt or '/'. docs/ is "used" but writes no file,
    // and docs/skip.log is dismissed. That makes three files, in archive order.
    ActionRun regex(list, {"Type=7", "Path=" + out.string(), "ZIP_FilterFilenameEnabled=1",
                           "ZIP_FilterFilenameRegex=1", "ZIP_FilterFilename=(\\.txt|/)$"});
    regex.worker.Execute();
    EXPECT_EQ(regex.view.lineTexts(), (Lines{
                                          "Processing zip file " + zipPath,
                                          "Using from zip file a.txt",
                                          "Using from zip file docs/",
                                          "Using from zip file docs/b.txt",
                                          "Dismissed from zip file docs/skip.log",
                                          "Using from zip file deep/er/c.txt",
                                          "Unzipped 3 files from " + zipPath,
                                      }));
    EXPECT_EQ(FilesBelow(out), (std::map<std::string, std::string>{
                                   {"a.txt", "a"}, {"docs/b.txt", "b"}, {"deep/er/c.txt", "c"}}));
    // Each extracted file is listed after the archive with its entry folder as subfolder in
    // brackets. a.txt has none.
    EXPECT_EQ(listed(list), (Lines{zipPath + " []", outPath + "a.txt []", outPath + "docs/b.txt [docs]",
                             outPath + "deep/er/c.txt [deep/er]"}));
    EXPECT_FALSE(regex.job.minorError);
}

// A wildcard mask without a folder matches entries at the top as well as in folders.
TEST_F(UnzipActionTest, ANameMaskMatchesEntriesInAnyFolderAndAtTheTop)
{
    const struct {
        const char *mask;
        std::map<std::string, std::string> files;
    } cases[] = {
        {"*.txt", {{"a.txt", "a"}, {"docs/b.txt", "b"}, {"deep/er/c.txt", "c"}}},
        {"docs/*", {{"docs/b.txt", "b"}, {"docs/skip.log", "log"}}},
        {"B.TXT", {{"docs/b.txt", "b"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        // All cases extract into the same Out, and a run adds to its list, so both are started
        // afresh each time.
        fs::remove_all(out);
        TFileList files;
        files.Add(inPath, "x.zip", "");
        ActionRun run(files, {"Type=7", "Path=" + out.string(), "ZIP_FilterFilenameEnabled=1",
                              std::string("ZIP_FilterFilename=") + c.mask});
        run.worker.Execute();
        EXPECT_EQ(FilesBelow(out), c.files);
    }
}

// Constants reach the extraction folder and the entry filter; a folder that
// expands to nothing would name the root folder and is refused.
TEST_F(UnzipActionTest, ConstantsExpandInTheFolderAndTheEntryFilter)
{
    const TStringList values{"Type=7", "Path=%const_Out%", "ZIP_FilterFilenameEnabled=1",
                             "ZIP_FilterFilename=%const_Mask%"};
    // The third argument supplies the constants that %const_Out% and %const_Mask% name. Only *.log
    // entries pass, so docs/skip.log is the one file.
    ActionRun run(list, values, {"Out=" + out.string(), "Mask=*.log"});
    run.worker.Execute();
    EXPECT_EQ(FilesBelow(out), (std::map<std::string, std::string>{{"docs/skip.log", "log"}}));

    TFileList files;
    files.Add(inPath, "x.zip", "");
    ActionRun empty(files, values, {"Mask=*.log"});
    empty.worker.Execute();
    EXPECT_EQ(empty.view.lineTexts(),
              Lines{"Failed to unzip files from " + zipPath + " the extraction folder is empty"});
    EXPECT_FALSE(fs::exists("/docs/skip.log"));
}

TEST_F(UnzipActionTest, DatesAndOnlyTheLowAttributeBitsAreTaken)
{
    ActionRun run(list, {"Type=7", "Path=" + out.string()});
    run.worker.Execute();
    struct stat st {};
    ASSERT_EQ(stat((out / "deep/er/c.txt").c_str(), &st), 0);
    // Entry c.txt carries the read-only bit, so every write bit is cleared. a.txt has only 0x20
    // and keeps the owner write bit.
    EXPECT_EQ(st.st_mode & 0222, 0u) << "read-only";
    ASSERT_EQ(stat((out / "a.txt").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    std::tm local{};
    const std::time_t modified = st.st_mtime;
    // Checked in local time, as DOS dates hold no zone. The fields are packed as yyyymmdd and
    // hhmmss, e.g. 2024*10000 + 1*100 + 15 = 20240115.
    localtime_r(&modified, &local);
    EXPECT_EQ((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday, 20240115);
    EXPECT_EQ(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec, 103044);
    EXPECT_EQ(GetFileAttributes((out / "deep/er/c.txt").string()), faArchive | faReadOnly);
}

TEST_F(UnzipActionTest, WithoutFolderStructureTheLastEntryOfANameWins)
{
    // Replaces the fixture archive. Both entries flatten to same.txt, and the later one is written
    // last.
    WriteArchive(dir / "In/x.zip", {{"one/same.txt", "first"}, {"two/same.txt", "second"}});
    ActionRun run(list, {"Type=7", "Path=" + out.string(), "KeepFolderStructure=0"});
    run.worker.Execute();
    EXPECT_EQ(FilesBelow(out), (std::map<std::string, std::string>{{"same.txt", "second"}}));
    ASSERT_EQ(list.Count(), 2); // the same file is listed once
    EXPECT_EQ(list.Records(1)->Values("Subfolder"), "");
}

// A read-only file in the way is replaced whole: old or new content, never a mix.
TEST_F(UnzipActionTest, AnExistingReadOnlyTargetIsReplaced)
{
    // The old content is longer than "a". An overwrite in place that kept the old length would
    // leave trailing bytes, so an exact "a" shows the file was replaced.
    qvtest::writeFile(out / "a.txt", "old content that is longer");
    chmod((out / "a.txt").c_str(), 0444);
    ActionRun run(list, {"Type=7", "Path=" + out.string()});
    run.worker.Execute();
    EXPECT_EQ(qvtest::readFile(out / "a.txt"), "a");
}

// Entries that cannot be written or flushed whole never take the place of
// the files they would replace, and no temporary file stays. A write failing
// at the close (NFS) shows only for a new file, which is then not kept: one
// that replaces a file was flushed before.
TEST_F(UnzipActionTest, AnEntryThatCannotBeWrittenWholeLeavesItsTargetAsItWas)
{
    const struct {
        FileFault fault;
        int error;
    } faults[] = {{FileFault::Write, ENOSPC}, {FileFault::Sync, EIO}, {FileFault::Close, EDQUOT}};
    for (const auto &f : faults) {
        SCOPED_TRACE(SystemErrorText(f.error));
        fs::remove_all(out);
        qvtest::writeFile(out / "a.txt", "old a");
        qvtest::writeFile(out / "docs/b.txt", "old b");
        // A fresh list per case, because each run appends what it extracted.
        TFileList files;
        files.Add(inPath, "x.zip", "");
        ActionRun run(files, {"Type=7", "Path=" + out.string()});
        {
            // The fault lives only for Execute, so the test's own reads and writes before and
            // after it succeed.
            const ScopedFileFault fault(f.fault, f.error);
            run.worker.Execute();
        }
        const Lines lines = run.view.lineTexts();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string &line) {
                                   return line.starts_with("Failed to unzip files from " + zipPath) &&
                                          line.ends_with(SystemErrorText(f.error));
                               }),
                  lines.end())
            << testing::PrintToString(lines);
        std::map<std::string, std::string> left = FilesBelow(out);
        const bool atClose = f.fault == FileFault::Close;
        EXPECT_EQ(left["a.txt"], atClose ? "a" : "old a");
        EXPECT_EQ(left["docs/b.txt"], atClose ? "b" : "old b");
        // Temporary files carry ".qvtmp-" in their names, and none may be left behind.
        for (const auto &[name, content] : left)
            EXPECT_EQ(name.find(".qvtmp-"), std::string::npos) << name;
        // deep/er/c.txt is new in every case. With the close fault it is the first new file, where
        // the failure shows, and it is not kept.
        EXPECT_EQ(left.count("deep/er/c.txt"), 0u);
        EXPECT_TRUE(run.job.minorError);
    }
}

TEST_F(UnzipActionTest, AFailureEndsTheWorkOnThatArchiveOnly)
{
    // Three archives in turn: text.zip cannot be parsed at all, crc.zip fails on its second entry,
    // and x.zip is whole.
    qvtest::writeFile(dir / "In/text.zip", "no archive at all");
    TZipFile good;
    good.SetData(good.AddFile("first.txt", 0x20), "first");
    good.SetData(good.AddFile("second.txt", 0x20), "second is damaged");
    good.SetData(good.AddFile("third.txt", 0x20), "third");
    std::ostringstream bytes;
    good.SaveToStream(bytes);
    std::string damaged = bytes.str();
    // In a local file header the name starts at offset 30 and the CRC-32 at 14. find hits that
    // header because it comes before the data. Flipping one bit gives second.txt a wrong checksum.
    damaged[damaged.find("second.txt") - 30 + 14] ^= 0x01;  // the local CRC-32
    // rfind hits the central directory header, where the name starts at 46 and the CRC-32 at 16.
    // Both copies are changed so the headers still agree with each other and only the check
    // against the data fails.
    damaged[damaged.rfind("second.txt") - 46 + 16] ^= 0x01; // and the central one
    qvtest::writeFile(dir / "In/crc.zip", damaged);
    TFileList files;
    files.Add(inPath, "text.zip", "");
    files.Add(inPath, "crc.zip", "");
    files.Add(inPath, "x.zip", "");
    ActionRun run(files, {"Type=7", "Path=" + out.string()});
    run.worker.Execute();
    const Lines lines = run.view.lineTexts();
    EXPECT_EQ(lines[0], "Failed to unzip files from " + inPath + "text.zip Not a valid zip file");
    EXPECT_EQ(lines[3], "Failed to unzip files from " + inPath + "crc.zip CRC Error in \"second.txt\".");
    // x.zip still extracts all four of its files after the two failures.
    EXPECT_EQ(lines.back(), "Unzipped 4 files from " + zipPath);
    EXPECT_EQ(qvtest::readFile(out / "first.txt"), "first");
    EXPECT_FALSE(fs::exists(out / "second.txt"));
    EXPECT_FALSE(fs::exists(out / "third.txt"));
    EXPECT_TRUE(run.job.minorError);
    // The files extracted before the failure join the list all the same.
    EXPECT_EQ(files.Count(), 3 + 1 + 4);
}

TEST_F(UnzipActionTest, ATestRunCountsTheFilesOfEachArchive)
{
    WriteArchive(dir / "In/none.zip", {{"folder/", ""}});
    WriteArchive(dir / "In/one.zip", {{"one.txt", "1"}});
    // A test run is set up by Setup rather than by setting strings. It finds the archives in
    // inPath and records per archive how many files it would take.
    TestItemRun<TUnzipActionThread> test;
    TUnzipActionThread &worker = test.worker;
    TUnzipSettings settings;
    settings.ExtractionFolder = out.string();
    // 7 is the same action type that the job runs pass as "Type=7".
    worker.Setup(inPath, {}, {}, false, 7, false, false, false, settings);
    worker.Execute();
    std::map<std::string, std::string> unzipped;
    for (int i = 0; i < worker.FileList->Count(); ++i)
        unzipped[worker.FileList->Records(i)->Values("Name")] = worker.FileList->Records(i)->Values("Unzipped");
    EXPECT_EQ(unzipped, (std::map<std::string, std::string>{
                            {"none.zip", "0 file"}, {"one.zip", "1 file"}, {"x.zip", "4 files"}}));
    // The folder entry is still created on disk by the test run.
    EXPECT_TRUE(fs::is_directory(out / "folder"));
    EXPECT_EQ(test.view.states.at(1), StepDone);
}

// Archives made to escape: nothing lands outside the extraction folder, no
// link is followed, no mode bits are taken from the archive.
TEST_F(UnzipActionTest, HostileArchivesWriteNothingOutsideTheFolder)
{
    fs::create_directories(out);
    fs::create_directories(dir / "outside");
    // A link inside the extraction folder points outside it. The entry link/through would reach
    // outside only by following it.
    fs::create_directory_symlink(dir / "outside", out / "link");
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
        "for name in ['../evil', '/abs', 'a/../../x', '..\\\\evil', 'link/through', 'ok.txt']:\n"
        "    z.writestr(name, 'payload ' + name)\n"
        "info = zipfile.ZipInfo('setuid')\n"
        "info.external_attr = (0o104755 << 16)\n"
        "z.writestr(info, '#!/bin/sh\\n')\n"
        "z.close()\n";
    const std::string archive = inPath + "hostile.zip";
    ASSERT_EQ(std::system(("/usr/bin/python3 -c " + Quoted(script) + " " + Quoted(archive)).c_str()), 0);
    // Every name except ok.txt and setuid tries to leave the folder, through "..", an absolute
    // path, a backslash or the link.
    for (const char *name : {"../evil", "/abs", "a/../../x", "..\\evil", "link/through", "ok.txt", "setuid"}) {
        SCOPED_TRACE(name);
        // One archive per entry, so that each is tried on its own.
        const std::string single = inPath + "single.zip";
        // Copies one entry by name with its ZipInfo, so its name and mode bits reach the
        // single-entry archive unchanged.
        const std::string pick = "import sys, zipfile\n"
                                 "src = zipfile.ZipFile(sys.argv[1])\n"
                                 "dst = zipfile.ZipFile(sys.argv[2], 'w')\n"
                                 "info = src.getinfo(sys.argv[3])\n"
                                 "dst.writestr(info, src.read(info))\n"
                                 "dst.close()\n";
        ASSERT_EQ(std::system(("/usr/bin/python3 -c " + Quoted(pick) + " " + Quoted(archive) + " " + Quoted(single) +
                               " " + Quoted(name))
                                  .c_str()),
                  0);
        TFileList files;
        files.Add(inPath, "single.zip", "");
        ActionRun run(files, {"Type=7", "Path=" + out.string()});
        run.worker.Execute();
        const std::string last = run.view.lineTexts().back();
        const bool safe = name == std::string("ok.txt") || name == std::string("setuid");
        // Only ok.txt and setuid end with a success line. Each other archive ends in a failure
        // line.
        EXPECT_EQ(last.starts_with("Unzipped 1 files from"), safe) << last;
    }
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    for (const char *outside : {"evil", "x", "..\\evil"})
        EXPECT_FALSE(fs::exists(dir / outside)) << outside;
    EXPECT_FALSE(fs::exists(dir / "In/evil"));
    EXPECT_FALSE(fs::exists("/abs"));
    EXPECT_TRUE(fs::is_symlink(out / "link"));
    struct stat st {};
    ASSERT_EQ(stat((out / "setuid").c_str(), &st), 0);
    // 07111 covers setuid, setgid, sticky and every execute bit. None of them may be set on the
    // extracted file.
    EXPECT_EQ(st.st_mode & 07111, 0u) << std::oct << st.st_mode;
    EXPECT_EQ(qvtest::readFile(out / "ok.txt"), "payload ok.txt");
}

TEST(UnzipSettings, StoredValues)
{
    const TUnzipSettings defaults = TUnzipSettings::FromValues({"Path=/out"});
    EXPECT_EQ(defaults.ExtractionFolder, "/out");
    EXPECT_TRUE(defaults.KeepFolderStructure);
    EXPECT_FALSE(TUnzipSettings::FromValues({"KeepFolderStructure=0"}).KeepFolderStructure);
    // Only ZIP_-prefixed keys enter ZipFilter. FilterFilename, which selects the archives
    // themselves, stays out of it.
    const TUnzipSettings filtered =
        TUnzipSettings::FromValues({"FilterFilename=*.zip", "ZIP_FilterFilenameEnabled=1", "ZIP_FilterFilename=*.txt"});
    EXPECT_EQ(filtered.ZipFilter.Values("ZIP_FilterFilename"), "*.txt");
    EXPECT_EQ(filtered.ZipFilter.Values("FilterFilename"), "");
}

} // namespace
