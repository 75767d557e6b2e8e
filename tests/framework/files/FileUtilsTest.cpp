/*
 * Tests of the file helpers: path splitting, the temp folder, empty-folder checks and pruning,
 * file records, forced delete and move, OEM text conversion, whole-file load and save, and running
 * processes. Each test works inside a TempDir. Failure paths compare LastErrorText with
 * SystemErrorText of the expected errno after SetLastError(0) clears it.
 */
#include "framework/files/FileUtils.h"
#include "framework/files/TempFolder.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

using namespace qv;
namespace fs = std::filesystem;

TEST(FileUtils, PathCases)
{
    struct Case {
        const char *path, *nameNoExt, *expanded;
    } cases[] = {
        {"/in/report.txt", "report", "/in/report.txt"},
        {"/in/archive.tar.gz", "archive.tar", "/in/archive.tar.gz"},
        {"/in/noext", "noext", "/in/noext"},
        {"/in/.profile", ".profile", "/in/.profile"},
        {"/in/trailing.", "trailing", "/in/trailing."},
        {"/in.dir/file", "file", "/in.dir/file"},
        {"/in/D:x.txt", "D:x", "/in/D:x.txt"}, // ":" is an ordinary character
        {"report.txt", "report", "report.txt"},
        {"/in/sub/", "", "/in/sub"},
        {"/in//~1/", "", "/in//~1"},
        {"/", "", "/"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ExtractFileNameNoExt(c.path), c.nameNoExt) << c.path;
        EXPECT_EQ(ExpandShortPath(c.path), c.expanded) << c.path;
    }
}

TEST(FileUtils, TempDir)
{
    // TMPDIR is saved first and restored at the end, so later tests see the environment they
    // started with.
    const char *old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", "/var/tmp/", 1);
    // A trailing "/" in TMPDIR is dropped, and /tmp is used when TMPDIR is unset.
    EXPECT_EQ(GetTempDir(), "/var/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDir(), "/tmp");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
}

TEST(FileUtils, IsDirectoryEmpty)
{
    qvtest::TempDir dir;
    fs::create_directories(dir / "empty");
    qvtest::writeFile(dir / "full/.hidden", "");
    qvtest::writeFile(dir / "file", "");
    EXPECT_TRUE(IsDirectoryEmpty(dir / "empty"));
    EXPECT_FALSE(IsDirectoryEmpty(dir / "full"));
    EXPECT_FALSE(IsDirectoryEmpty(dir / "file"));
    // A missing path and a plain file both count as not empty.
    EXPECT_FALSE(IsDirectoryEmpty(dir / "missing"));
}

TEST(FileUtils, RemoveEmptyFolders)
{
    qvtest::TempDir dir;
    const std::string d = dir.path();
    struct Case {
        std::vector<std::string> files;     // created below d (a trailing "/" makes a folder)
        std::string start, stop;            // relative to d
        bool subfoldersFirst;
        std::string removed;                // relative to d, "" for nothing
        std::vector<std::string> remaining; // folders that must still exist
    } cases[] = {
        {{"a/b/"}, "a/b", "a", false, "a", {}},
        {{"a/b/file"}, "a/b", "a", false, "", {"a/b"}},
        {{"a/b/", "a/keep"}, "a/b", "a", false, "a/b", {"a"}},
        {{"a/b/"}, "a/b", "a/", false, "a/b", {"a"}}, // a trailing "/" keeps the stop folder
        {{"a/b/"}, "a/b", "a/b", false, "a/b", {"a"}},
        {{"d/b/"}, "d/b", "d/a", false, "", {"d/b"}}, // /d/b is not inside /d/a
        {{"a/bc/"}, "a/bc", "a/b", false, "", {"a/bc"}},
        {{"a/b/x/y/", "a/b/z/"}, "a/b", "a", false, "", {"a/b/x/y", "a/b/z"}},
        {{"a/b/x/y/", "a/b/z/"}, "a/b", "a", true, "a", {}},
        {{"a/b/x/f"}, "a/b", "a", true, "", {"a/b/x"}},
    };
    // The folder is emptied after each case, so every case starts from nothing.
    for (const Case &c : cases) {
        for (const std::string &f : c.files)
            f.back() == '/' ? (void)fs::create_directories(d + "/" + f) : qvtest::writeFile(d + "/" + f, "");
        // The result is the topmost folder removed, or "". In the first case a/b is removed and
        // then its now empty parent a, which is the stop folder itself, so the result is "a".
        const std::string removed = RemoveEmptyFolders(d + "/" + c.start, d + "/" + c.stop, c.subfoldersFirst);
        EXPECT_EQ(removed, c.removed.empty() ? "" : d + "/" + c.removed) << c.start << " stop " << c.stop;
        for (const std::string &folder : c.remaining)
            EXPECT_TRUE(fs::is_directory(d + "/" + folder)) << folder;
        // Whatever the stop folder, d itself must remain.
        EXPECT_TRUE(fs::is_directory(d)) << "never above the stop folder";
        for (const auto &entry : fs::directory_iterator(d))
            fs::remove_all(entry.path());
    }
    // A start folder that does not exist removes nothing.
    EXPECT_EQ(RemoveEmptyFolders(d + "/missing", d, false), "");
}

TEST(FileUtils, PruneKeepsLinkedFolders)
{
    qvtest::TempDir dir;
    fs::create_directories(dir / "top/a/b");
    fs::create_directories(dir / "top/c");
    fs::create_directories(dir / "elsewhere/empty");
    fs::create_directory_symlink(dir / "elsewhere/empty", dir / "top/link");
    // a/b, then a, and c are removed. The link is kept, and the empty folder it points to is not
    // touched.
    PruneEmptySubfolders(dir / "top");
    EXPECT_FALSE(fs::exists(dir / "top/a"));
    EXPECT_FALSE(fs::exists(dir / "top/c"));
    EXPECT_TRUE(fs::is_symlink(dir / "top/link"));
    EXPECT_TRUE(fs::is_directory(dir / "elsewhere/empty")) << "a link is never followed";
    EXPECT_TRUE(fs::is_directory(dir / "top"));
}

TEST(FileUtils, GetFileSearchRec)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "Report.TXT", "12345");
    SetFileAttributes(dir / "Report.TXT", faReadOnly | faArchive);
    const DirEntry rec = GetFileSearchRec(dir / "Report.TXT");
    EXPECT_EQ(rec.Name, "Report.TXT");
    EXPECT_EQ(rec.Size, 5);
    EXPECT_EQ(rec.Attr, faReadOnly | faArchive);
    EXPECT_NE(rec.Time, 0);
    // A name differing only in case matches no file and gives an empty record.
    EXPECT_EQ(GetFileSearchRec(dir / "report.txt").Name, "") << "names are case-sensitive";
    EXPECT_TRUE(GetFileSearchRec(dir.path()).IsDirectory());
}

TEST(FileUtils, ForceDeleteAndForceMove)
{
    qvtest::TempDir dir;
    const std::string ro = dir / "ro.txt";
    qvtest::writeFile(ro, "x");
    chmod(ro.c_str(), 0444);
    // A read-only file is deleted, and a file that is already missing also counts as deleted.
    EXPECT_TRUE(ForceDeleteFile(ro));
    EXPECT_FALSE(fs::exists(ro));
    EXPECT_TRUE(ForceDeleteFile(dir / "missing"));

    SetLastError(0);
    // A folder cannot be deleted as a file. The error is EISDIR.
    EXPECT_FALSE(ForceDeleteFile(dir.path()));
    EXPECT_EQ(LastErrorText(), SystemErrorText(EISDIR));

    const std::string source = dir / "new.txt", target = dir / "old.txt";
    qvtest::writeFile(source, "new");
    qvtest::writeFile(target, "old");
    chmod(target.c_str(), 0444);
    // The move replaces a read-only target.
    EXPECT_TRUE(ForceMoveFile(source, target));
    EXPECT_EQ(qvtest::readFile(target), "new");
    EXPECT_FALSE(fs::exists(source));

    EXPECT_TRUE(ForceMoveFile(target, target)) << "moving a file onto itself keeps it";
    EXPECT_EQ(qvtest::readFile(target), "new");

    SetLastError(0);
    EXPECT_FALSE(ForceMoveFile(dir / "missing", target));
    EXPECT_EQ(LastErrorText(), SystemErrorText(ENOENT));
    // A failed move reports ENOENT and leaves the existing target unchanged.
    EXPECT_EQ(qvtest::readFile(target), "new") << "a failed move keeps the old target";
}

TEST(FileUtils, OemText)
{
    using namespace std::string_literals;
    struct Case {
        std::string oem, text;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"\x82t\x82 \x81" "ber \x9c", "été über £"},
        {"a\0b"s, "a\0b"s}, // a zero byte does not end the text
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OemToAnsiStr(c.oem), c.text);
        EXPECT_EQ(AnsiToOemStr(c.text), c.oem);
    }
    // A character with no OEM form becomes "?".
    EXPECT_EQ(AnsiToOemStr("€1"), "?1") << "no euro sign in the OEM code page";
}

TEST(FileUtils, WholeFiles)
{
    qvtest::TempDir dir;
    const std::string file = dir / "bytes.bin";
    // The length constructor keeps the leading zero byte that a C string would end at.
    const std::string bytes("\0\x01\xfe\r\n", 5);
    SaveStringToFile(file, bytes);
    EXPECT_EQ(LoadFileToString(file), bytes);
    SaveStringToFile(file, "");
    EXPECT_EQ(LoadFileToString(file), "");
    chmod(file.c_str(), 0444);
    // Saving over a read-only file and loading a missing one both throw FileError.
    EXPECT_THROW(SaveStringToFile(file, "x"), FileError);
    EXPECT_THROW(LoadFileToString(dir / "missing"), FileError);
}

TEST(FileUtils, RunProcess)
{
    qvtest::TempDir dir;
    uint32_t exitCode = 99;
    // When waiting, the child's exit code is returned. When not waiting, exitCode is set to 259.
    EXPECT_TRUE(RunProcess("sh -c 'exit 4'", true, exitCode));
    EXPECT_EQ(exitCode, 4u);
    EXPECT_TRUE(RunProcess("sh -c 'exit 4'", false, exitCode));
    EXPECT_EQ(exitCode, 259u);

    const std::string out = dir / "out file";
    // The single-quoted argument reaches sh as one word, so ";" and "$(x)" are written literally.
    EXPECT_TRUE(RunProcess("sh -c 'echo \"$1\" > \"$0\"' \"" + out + "\" 'a;b $(x)'", true, exitCode));
    EXPECT_EQ(qvtest::readFile(out), "a;b $(x)\n");

    SetLastError(0);
    exitCode = 99;
    EXPECT_FALSE(RunProcess("/no/such/program arg", true, exitCode));
    // A program that cannot start returns false, sets exitCode to 0 and reports ENOENT.
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(LastErrorText(), SystemErrorText(ENOENT));
    SetLastError(0);
    // SetLastError(0) clears the text.
    EXPECT_EQ(LastErrorText(), "");
}

} // namespace
