// A job zips a folder tree, its follow-up job unzips the archive elsewhere:
// the tools read the archive, and the tree comes back as it was.
#include "QuorvixRunner.h"

#include "framework/zip/ZipFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using qv::TStringList;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string ZipJob = "ZIPJOBAAAAAAAAAA";
// UnzipJob runs as ZipJob's follow-up where a test stores ZipJob with ExecuteOneJob naming it, and
// on its own in the CP437 test.
const std::string UnzipJob = "ZIPJOBBBBBBBBBBB";

struct CommandResult {
    int status;
    std::string output;
};

// Runs command through the shell with its standard error folded into the output, under the C.UTF-8
// locale so the tools' listings come out the same way everywhere; the status is -1 when the shell
// cannot be started or is ended by a signal.
CommandResult RunCommand(const std::string &command)
{
    FILE *pipe = popen(("export LC_ALL=C.UTF-8; " + command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, "cannot start: " + command};
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Every file below root: its content and modification time.
struct FileState {
    std::string content;
    std::time_t modified;
};
// Keys are paths relative to root, so two trees with the same layout compare key by key; folders
// are left out, and the time is in whole seconds.
std::map<std::string, FileState> TreeOf(const fs::path &root)
{
    std::map<std::string, FileState> tree;
    for (const auto &item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file())
            continue;
        struct stat st {};
        stat(item.path().c_str(), &st);
        tree[fs::relative(item.path(), root).string()] = {qvtest::readFile(item.path()), st.st_mtime};
    }
    return tree;
}

TEST(ZipJob, AZippedTreeUnzippedByTheFollowUpJobComesBackEqual)
{
    qvtest::TempDir dir;
    const fs::path in = dir / "In";
    std::string large;
    // About 2.5 MB of varied numbers, so the archive holds one entry far larger than the others.
    for (long long i = 0; large.size() < 2500000; ++i)
        large += std::to_string(i * 31337 % 99991) + " ";
    const std::map<std::string, std::string> files = {
        {"a.txt", "alpha\n"}, {"empty", ""}, {"sub/deeper/n.txt", "nested\n"},
        {"été/ü ß.txt", "accented names\n"}, {"large.txt", large}};
    std::time_t stamp = 1705314645; // an odd second: the archive keeps two-second steps
    for (const auto &[name, data] : files) {
        qvtest::writeFile(in / name, data);
        const timespec times[2] = {{stamp, 0}, {stamp, 0}};
        utimensat(AT_FDCWD, (in / name).c_str(), times, 0);
        // Each file is an hour and one second later than the last, so odd and even seconds
        // alternate: 1705314645, 1705318246, 1705321847; the restored times are then checked
        // within two seconds.
        stamp += 3601;
    }
    // The job is given Out/tree and its log names Out/tree.zip, so the zip action adds the
    // extension; Out exists beforehand because the unzip job's source looks there.
    const std::string archive = (dir / "Out/tree.zip").string();
    fs::create_directories(dir / "Out");
    qvtest::storeJob(ZipJob, {"Name=Zip", "ExecuteOne=1", "ExecuteOneJob=" + UnzipJob},
                     {TStringList{"Type=1", "Path=" + in.string(), "IncludeSubfolders=1", "KeepFolderStructure=1",
                                  "KeepRootFolder=0"}},
                     {TStringList{"Type=6", "Path=" + (dir / "Out/tree").string()}});
    qvtest::storeJob(UnzipJob, {"Name=Unzip"}, {TStringList{"Type=0", "Path=" + (dir / "Out").string(), "Filename=tree.zip"}},
                     {TStringList{"Type=7", "Path=" + (dir / "Restored").string(), "KeepFolderStructure=1"}});

    const qvtest::ProgramResult result = qvtest::runQuorvix({ZipJob});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(qvtest::loadJob(ZipJob).Values("LastExecutionResult"), "Success");
    EXPECT_EQ(qvtest::loadJob(UnzipJob).Values("LastExecutionResult"), "Success");
    const Lines zipLog = qvtest::logLines(ZipJob);
    EXPECT_NE(std::find(zipLog.begin(), zipLog.end(), "Saved archive " + archive), zipLog.end());
    const Lines unzipLog = qvtest::logLines(UnzipJob);
    // Five entries, one per file in files, the empty one included.
    EXPECT_NE(std::find(unzipLog.begin(), unzipLog.end(), "Unzipped 5 files from " + archive), unzipLog.end());

    // Two other readers, unzip and bsdtar, must accept the archive, and bsdtar's listing must name
    // each file, the accented ones included.
    const CommandResult test = RunCommand("unzip -t '" + archive + "'");
    EXPECT_EQ(test.status, 0) << test.output;
    const CommandResult list = RunCommand("bsdtar -tvf '" + archive + "'");
    EXPECT_EQ(list.status, 0) << list.output;
    for (const auto &[name, data] : files)
        EXPECT_NE(list.output.find(name), std::string::npos) << name << "\n" << list.output;

    const std::map<std::string, FileState> original = TreeOf(in);
    const std::map<std::string, FileState> restored = TreeOf(dir / "Restored");
    // The restored tree must hold the same files and no more, each with the same bytes and a time
    // less than two seconds off.
    ASSERT_EQ(restored.size(), original.size());
    for (const auto &[name, state] : original) {
        SCOPED_TRACE(name);
        ASSERT_EQ(restored.count(name), 1u);
        // Comparing with == inside EXPECT_TRUE reports a mismatch without printing both contents,
        // which for large.txt would run to megabytes.
        EXPECT_TRUE(restored.at(name).content == state.content);
        EXPECT_LT(std::abs(double(restored.at(name).modified - state.modified)), 2.0);
    }
}

// A file name that is not UTF-8 (Latin-1 here) goes into the archive
// unflagged: the tools then read the archive, and every entry in it.
TEST(ZipJob, ANameThatIsNotUtf8LeavesTheArchiveReadable)
{
    qvtest::TempDir dir;
    // The first name holds a lone byte that is not valid UTF-8, the second is UTF-8, so the
    // archive mixes both kinds.
    const std::string names[] = {"caf\xe9.txt", "été.txt"};
    for (const std::string &name : names)
        qvtest::writeFile(dir / "In" / name, name);
    const std::string archive = (dir / "names.zip").string();
    qvtest::storeJob(ZipJob, {"Name=Zip"}, {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=6", "Path=" + archive}});
    qvtest::runJob(ZipJob);
    EXPECT_EQ(qvtest::loadJob(ZipJob).Values("LastExecutionResult"), "Success");

    const CommandResult python = RunCommand("/usr/bin/python3 -m zipfile -t '" + archive + "'");
    EXPECT_EQ(python.status, 0) << python.output;
    const CommandResult list = RunCommand("bsdtar -tf '" + archive + "'");
    EXPECT_EQ(list.status, 0) << list.output;
    // Two lines: each entry is listed once, none dropped or split.
    EXPECT_EQ(std::count(list.output.begin(), list.output.end(), '\n'), 2) << list.output;
}

// Names that are not UTF-8 come back from the follow-up job's unzip as the
// very bytes they were, not read as another code page.
TEST(ZipJob, NamesComeBackUnchangedThroughZipAndUnzip)
{
    qvtest::TempDir dir;
    // Names that are not valid UTF-8, as a file and as a folder, beside a UTF-8 name and a plain
    // one.
    const std::string names[] = {"caf\xe9.txt", "\xe9t\xe9/na\xefve.txt", "été.txt", "plain.txt"};
    for (const std::string &name : names)
        qvtest::writeFile(dir / "In" / name, name);
    fs::create_directories(dir / "Out");
    qvtest::storeJob(ZipJob, {"Name=Zip", "ExecuteOne=1", "ExecuteOneJob=" + UnzipJob},
                     {TStringList{"Type=1", "Path=" + (dir / "In").string(), "IncludeSubfolders=1",
                                  "KeepFolderStructure=1", "KeepRootFolder=0"}},
                     {TStringList{"Type=6", "Path=" + (dir / "Out/names.zip").string()}});
    qvtest::storeJob(UnzipJob, {"Name=Unzip"},
                     {TStringList{"Type=0", "Path=" + (dir / "Out").string(), "Filename=names.zip"}},
                     {TStringList{"Type=7", "Path=" + (dir / "Restored").string(), "KeepFolderStructure=1"}});
    qvtest::runJob(ZipJob);
    EXPECT_EQ(qvtest::loadJob(UnzipJob).Values("LastExecutionResult"), "Success");
    std::vector<std::string> restored;
    // TreeOf's map yields its keys in byte order, the order std::sort gives the expected names, so
    // the two vectors compare directly.
    for (const auto &[name, state] : TreeOf(dir / "Restored"))
        restored.push_back(name);
    std::vector<std::string> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(restored, expected);
}

// An archive as DOS archivers such as PKZIP 2.x write it (made by 2.0 on
// MS-DOS, needs 2.0, deflated, no flags, no extra field, internal attributes
// 0) with CP437 names: they are extracted under the names they stand for.
TEST(ZipJob, NamesFromADosArchiverAreReadAsCp437)
{
    qvtest::TempDir dir;
    // Each placeholder is exactly as long as its CP437 name, ten bytes, so swapping the bytes
    // after saving leaves every length and offset in the archive right.
    const std::pair<std::string, std::string> names[] = {{"MxLLER.DOC", "M\x9aLLER.DOC"},
                                                         {"straxe.txt", "stra\xe1" "e.txt"}};
    qv::TZipFile zip;
    for (const auto &[placeholder, cp437] : names)
        zip.SetData(zip.AddFile(placeholder, 0x20), cp437);
    std::ostringstream out;
    zip.SaveToStream(out);
    std::string bytes = out.str();
    // Replaces occurrences until none remains, so every copy of the name in the saved archive is
    // changed, not just the first.
    for (const auto &[placeholder, cp437] : names)
        for (size_t at; (at = bytes.find(placeholder)) != std::string::npos;)
            bytes.replace(at, cp437.size(), cp437);
    qvtest::writeFile(dir / "In/dos.zip", bytes);
    qvtest::storeJob(UnzipJob, {"Name=Unzip"},
                     {TStringList{"Type=0", "Path=" + (dir / "In").string(), "Filename=dos.zip"}},
                     {TStringList{"Type=7", "Path=" + (dir / "Out").string()}});
    qvtest::runJob(UnzipJob);
    // The extracted names are UTF-8, while the contents keep the CP437 bytes they were written
    // with.
    EXPECT_EQ(qvtest::readFile(dir / "Out/MÜLLER.DOC"), "M\x9aLLER.DOC");
    EXPECT_EQ(qvtest::readFile(dir / "Out/straße.txt"), "stra\xe1" "e.txt");
}

// The process's current folder for one scope: a run started by cron has the
// data folder as its own.
class CurrentFolder {
public:
    // Switches the process's current folder for the object's lifetime and switches back when it is
    // destroyed, also when the scope is left early.
    explicit CurrentFolder(const fs::path &folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// An archive without a name is refused before anything is written, whether
// files came or not, instead of becoming ".zip" in the current folder.
TEST(ZipJob, AnArchiveWithoutANameIsRefused)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/a.txt", "a");
    fs::create_directories(dir / "Out");
    // Cases: no path with a mask that takes the file, no path with a mask that takes nothing, a
    // folder with a trailing slash and so no file name, and a constant that expands to nothing.
    const struct {
        std::string path, mask;
    } cases[] = {
        {"", "*"},
        {"", "*.none"},
        {(dir / "Out").string() + "/", "*"},
        {"%const_Nothing%", "*"}, // an unknown constant is empty
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " " + c.mask);
        qvtest::storeJob(ZipJob, {"Name=Zip"},
                         {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                         {TStringList{"Type=6", "Path=" + c.path, "FilterFilenameEnabled=1", "FilterFilename=" + c.mask}});
        // The current folder is Out, so an archive named .zip would land there and fail the
        // is_empty check; the guard is built anew for each case.
        const CurrentFolder cwd(dir / "Out");
        qvtest::runJob(ZipJob, 1);
        EXPECT_EQ(qvtest::loadJob(ZipJob).Values("LastExecutionResult"), "the zip file name is empty");
        EXPECT_TRUE(fs::is_empty(dir / "Out"));
        // The source file is left as it was.
        EXPECT_EQ(qvtest::readFile(dir / "In/a.txt"), "a");
    }
}

} // namespace
