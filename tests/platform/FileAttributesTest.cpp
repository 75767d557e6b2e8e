/*
 * Tests GetFileAttributes and SetFileAttributes on real files. The checks cover which attribute
 * bits are stored and read back, how read-only maps onto the mode's write bits, that a dot name
 * always reads as hidden, and that folders report faDirectory and keep their write bit. Failures
 * surface as FileError, including a write of stored bits forced to fail with ENOTSUP through
 * ScopedFileFault.
 */
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

using namespace qv;

// Keeps only the permission and set-id bits, so the result compares directly with literals like
// 0444.
mode_t modeOf(const std::filesystem::path &path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(FileAttributes, RoundTripOnARealFile)
{
    qvtest::TempDir dir;
    const std::string file = dir / "plain.txt";
    qvtest::writeFile(file, "x");
    chmod(file.c_str(), 0664);
    EXPECT_EQ(GetFileAttributes(file), faArchive) << "a file never given attributes reads as archive";

    // The list ends with 0, which leaves the file writable and without stored bits.
    for (const int attributes : {0, faReadOnly, faHidden, faSysFile, faArchive, faArchive | faHidden | faSysFile,
                                 faReadOnly | faHidden, faReadOnly | faArchive | faSysFile | faHidden, 0}) {
        SetFileAttributes(file, attributes);
        EXPECT_EQ(GetFileAttributes(file), attributes) << attributes;
        const mode_t mode = modeOf(file);
        // Starting from 0664, read-only gives 0444: every write bit goes and the read bits stay.
        if (attributes & faReadOnly)
            EXPECT_EQ(mode, 0444u) << "read-only removes every write bit";
        else
            EXPECT_TRUE(mode & S_IWUSR) << attributes;
    }
    // faDirectory and faVolumeID are not stored, so setting them on a plain file reads back as
    // nothing.
    SetFileAttributes(file, faDirectory | faVolumeID);
    EXPECT_EQ(GetFileAttributes(file), 0) << "only the four settable bits are stored";
}

TEST(FileAttributes, DotNamesFoldersAndMissingFiles)
{
    qvtest::TempDir dir;
    const std::string dotFile = dir / ".profile";
    qvtest::writeFile(dotFile, "x");
    EXPECT_EQ(GetFileAttributes(dotFile), faArchive | faHidden);
    SetFileAttributes(dotFile, 0);
    // Clearing every bit drops archive, but hidden comes from the leading dot, not from stored
    // bits.
    EXPECT_EQ(GetFileAttributes(dotFile), faHidden) << "a dot name always reads as hidden";

    const std::string folder = dir / "sub";
    std::filesystem::create_directory(folder);
    SetFileAttributes(folder, faReadOnly | faSysFile);
    // On a folder, faReadOnly is dropped and faSysFile is kept.
    EXPECT_EQ(GetFileAttributes(folder), faDirectory | faSysFile);
    EXPECT_TRUE(modeOf(folder) & S_IWUSR) << "folders never lose their write bit";

    try {
        GetFileAttributes(dir / "missing");
        FAIL();
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ENOENT);
        // LastError returns the same code the thrown error carries.
        EXPECT_EQ(LastError(), ENOENT);
    }
}

// No file system here lacks user extended attributes (tmpfs has them on this
// kernel), so the failing setxattr is injected.
TEST(FileAttributes, FileSystemWithoutExtendedAttributes)
{
    qvtest::TempDir dir;
    const std::string file = dir / "a.txt";
    qvtest::writeFile(file, "x");
    chmod(file.c_str(), 0444);
    // While fault lives, the write of stored attributes fails with ENOTSUP.
    ScopedFileFault fault(FileFault::WriteAttributes, ENOTSUP);
    try {
        SetFileAttributes(file, faHidden);
        FAIL() << "expected an error";
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ENOTSUP);
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(SystemErrorText(ENOTSUP)), std::string::npos) << e.what();
    }
    EXPECT_EQ(modeOf(file), 0444u) << "a failed change leaves the file as it was";
    // With no stored bits written, what reads back is read-only from the mode plus the default
    // archive bit.
    EXPECT_EQ(GetFileAttributes(file), faReadOnly | faArchive);

    // What needs no stored bits still works there.
    SetFileAttributes(file, faArchive);
    EXPECT_EQ(GetFileAttributes(file), faArchive);
}

} // namespace
