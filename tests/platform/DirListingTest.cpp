/*
 * Tests ListDirectory and FindEntry on a fixture folder that holds regular files, a dot file,
 * subfolders, a FIFO and three symlinks: one to a folder, one to a file and one to nothing. Most
 * checks run twice through the EntryKindsIgnored guard, so the path that takes kinds from the file
 * system and the path that inspects each entry itself must agree. They cover byte order sorting,
 * kinds and link flags, sizes, times and attributes for each field set, sizes beyond 32 bits,
 * lookup of single entries, errors thrown for the listed folder itself, and per-entry errors that
 * leave the rest of the listing whole.
 */
#include "platform/DirListing.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileTimes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qv;

// Names in listing order, so a test can check the order against a single vector.
std::vector<std::string> names(const std::vector<DirEntry> &entries)
{
    std::vector<std::string> result;
    for (const DirEntry &e : entries)
        result.push_back(e.Name);
    return result;
}

// Linear search by exact, case-sensitive name. A missing entry throws, so the test fails instead
// of reading through a bad reference.
const DirEntry &named(const std::vector<DirEntry> &entries, const std::string &name)
{
    for (const DirEntry &e : entries)
        if (e.Name == name)
            return e;
    throw std::runtime_error("no entry " + name);
}

// Lists as on a file system that gives no entry kinds, for one scope.
struct EntryKindsIgnored {
    // The destructor sets false whatever the constructor was given, so each scope ends with kinds
    // taken from the file system again.
    explicit EntryKindsIgnored(bool ignore) { SetListingIgnoresEntryKinds(ignore); }
    ~EntryKindsIgnored() { SetListingIgnoresEntryKinds(false); }
};

class DirListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvtest::writeFile(dir / "b.txt", "hello");
        qvtest::writeFile(dir / "B.txt", "");
        qvtest::writeFile(dir / ".hidden", "");
        qvtest::writeFile(dir / "sub/inner.txt", "");
        qvtest::writeFile(dir / "other/x", "");
        // The FIFO is neither a file nor a folder. A fatal failure in SetUp keeps the test body
        // from running.
        ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
        std::filesystem::create_directory_symlink(dir / "other", dir / "linkdir");
        std::filesystem::create_symlink(dir / "b.txt", dir / "linkfile");
        // The target gone is never created, so this link dangles.
        std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    }
    // Constructed with the fixture, before SetUp runs, so each test gets a fresh folder.
    qvtest::TempDir dir;
};

// The same where the file system names the kinds and where the listing
// must look at each entry itself.
TEST_F(DirListingTest, SortedByBytesWithKinds)
{
    for (const bool ignoreKinds : {false, true}) {
        // Kinds and link flags are expected even when only names are asked for, so ListNames and
        // ListAll must agree.
        for (const unsigned fields : {unsigned(ListNames), unsigned(ListAll)}) {
            SCOPED_TRACE(ignoreKinds);
            const EntryKindsIgnored scope(ignoreKinds);
            const auto entries = ListDirectory(dir.path(), fields);
            // Byte values order these: '.' is 0x2E, 'B' is 0x42 and 'b' is 0x62. So .hidden, B.txt
            // and b.txt come first, with no case folding.
            EXPECT_EQ(names(entries), (std::vector<std::string>{".hidden", "B.txt", "b.txt", "dangling", "linkdir",
                                                                 "linkfile", "other", "pipe", "sub"}));
            EXPECT_TRUE(named(entries, "b.txt").IsFile());
            EXPECT_TRUE(named(entries, "sub").IsDirectory());
            EXPECT_EQ(named(entries, "pipe").Kind, EntryKind::Other) << "only regular files are files";
            // A dangling link has no target to classify, so it is Other rather than File or
            // Directory.
            EXPECT_EQ(named(entries, "dangling").Kind, EntryKind::Other);
            const DirEntry &linkDir = named(entries, "linkdir");
            // Kind follows the link's target, while IsLink marks the entry itself.
            EXPECT_TRUE(linkDir.IsDirectory() && linkDir.IsLink) << "a link to a folder must be recognisable, never descended";
            EXPECT_TRUE(named(entries, "linkfile").IsFile());
            EXPECT_FALSE(named(entries, "sub").IsLink);
        }
    }
}

// The sort compares the first eight bytes as one number: names that share
// them, are shorter than them, or hold bytes above 127 still come in byte order.
TEST(DirListingOrder, ByteOrderAcrossSharedPrefixes)
{
    qvtest::TempDir dir;
    // Each pair tests one case. abcdefgh ends at the eighth byte, before the longer abcdefgh.txt.
    // 'A' (0x41) precedes 'a' (0x61) at byte nine. file10 precedes file2 because '1' is below '2'.
    // Space (0x20) precedes '-' (0x2D). The UTF-8 names follow z because their first byte, above
    // 127, must compare unsigned.
    const std::vector<std::string> sorted = {
        "a", "abcdefg", "abcdefgh", "abcdefgh.txt", "abcdefghA", "abcdefgha", "abcdefgi", "b", "file10.txt",
        "file100.txt", "file2.txt", "report 2024", "report-2024", "z", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9s"};
    // Files are written in reverse order, so an unsorted listing is unlikely to match by chance.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        qvtest::writeFile(dir / *it, "");
    EXPECT_EQ(names(ListDirectory(dir.path(), ListNames)), sorted);
}

TEST_F(DirListingTest, DetailsAndAttributes)
{
    // B.txt gets stored system and read-only bits, so the lists below can show which listings
    // include stored bits.
    SetFileAttributes(dir / "B.txt", faSysFile | faReadOnly);
    for (const bool ignoreKinds : {false, true}) {
        SCOPED_TRACE(ignoreKinds);
        const EntryKindsIgnored scope(ignoreKinds);
        const auto entries = ListDirectory(dir.path());
        const DirEntry &b = named(entries, "b.txt");
        EXPECT_EQ(b.Size, 5);
        struct stat st;
        ASSERT_EQ(stat((dir / "b.txt").c_str(), &st), 0);
        // Time is a DOS-style date from the whole seconds, while Modified keeps the nanoseconds.
        // Both must match stat's mtime.
        EXPECT_EQ(b.Time, DosDateFromTime(st.st_mtim.tv_sec));
        EXPECT_EQ(b.Modified.tv_nsec, st.st_mtim.tv_nsec);
        EXPECT_EQ(b.Attr, faArchive);
        EXPECT_EQ(named(entries, "B.txt").Attr, faSysFile | faReadOnly);
        // A dot name reads as hidden on top of the archive bit that a file without stored bits
        // reports.
        EXPECT_EQ(named(entries, ".hidden").Attr, faArchive | faHidden);
        EXPECT_EQ(named(entries, "sub").Attr, faArchive | faDirectory);

        // With ListDetails alone the stored system bit is absent, yet read-only still shows, so
        // read-only does not depend on the stored bits.
        const auto withoutStoredBits = ListDirectory(dir.path(), ListDetails);
        EXPECT_EQ(named(withoutStoredBits, "B.txt").Attr, faArchive | faReadOnly);
        // linkfile names b.txt, so the listing reports b.txt's 5 bytes rather than the link's own
        // length.
        EXPECT_EQ(named(withoutStoredBits, "linkfile").Size, 5) << "a link's details are those of its target";
    }
}

TEST_F(DirListingTest, SizesBeyondFourGigabytes)
{
    const std::string big = dir / "big.bin";
    qvtest::writeFile(big, "");
    // 5 << 30 plus 3 is 5368709123, above 2^32 (4294967296). A size kept in 32 bits would wrap to
    // 1073741827.
    ASSERT_EQ(truncate(big.c_str(), (int64_t(5) << 30) + 3), 0); // sparse: no disk space used
    EXPECT_EQ(named(ListDirectory(dir.path()), "big.bin").Size, (int64_t(5) << 30) + 3);
    EXPECT_EQ(FindEntry(big)->Size, (int64_t(5) << 30) + 3);
}

TEST_F(DirListingTest, FindEntryAndErrors)
{
    const auto entry = FindEntry(dir / "sub/inner.txt");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, "inner.txt");
    EXPECT_TRUE(entry->IsFile());
    // A trailing slash is accepted, and the entry takes the name of the last real component.
    EXPECT_EQ(FindEntry(dir.path().string() + "/sub/")->Name, "sub");
    EXPECT_FALSE(FindEntry(dir / "missing"));
    // A path below a regular file gives no entry instead of throwing.
    EXPECT_FALSE(FindEntry(dir / "b.txt/below")) << "below a file is simply not found";

    // An entry is looked at once; only a link is followed to what it names.
    struct Case {
        const char *name;
        EntryKind kind;
        bool isLink;
        int64_t size;
    } cases[] = {
        {"b.txt", EntryKind::File, false, 5},
        {"linkfile", EntryKind::File, true, 5},
        {"linkdir", EntryKind::Directory, true, 0},
        {"sub", EntryKind::Directory, false, 0},
        {"pipe", EntryKind::Other, false, 0},
    };
    // With only ListNames, Size still follows a link to its target and is 0 for folders and the
    // FIFO.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindEntry(dir / c.name, ListNames);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Name, c.name);
        EXPECT_EQ(found->Kind, c.kind);
        EXPECT_EQ(found->IsLink, c.isLink);
        EXPECT_EQ(found->Size, c.size);
    }
    // FindEntry gives nothing for a dangling link, while ListDirectory lists the same link as
    // Other.
    EXPECT_FALSE(FindEntry(dir / "dangling")) << "a link to nothing names no file";
    std::filesystem::create_symlink("loop", dir / "loop");
    // A link that names itself is a loop. That is reported as a FileError, not as "not found".
    EXPECT_THROW(FindEntry(dir / "loop"), FileError);

    try {
        ListDirectory(dir / "missing");
        FAIL();
    } catch (const FileError &e) {
        // A failure on the listed folder itself throws, with the errno of that failure as the
        // code.
        EXPECT_EQ(e.Code(), ENOENT);
    }
    try {
        ListDirectory(dir / "b.txt");
        FAIL();
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ENOTDIR);
    }
}

// A link loop, or a link into a folder the user may not search, is listed
// with its error: the rest of its folder is listed as ever.
TEST(DirListingErrors, AnEntryThatCannotBeReadCostsOnlyItself)
{
    // A folder made with mkdtemp and opened to 0755, so the unprivileged user can list it.
    std::string pattern = "/tmp/quorvix-listing-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::filesystem::path dir = pattern;
    chmod(dir.c_str(), 0755);
    qvtest::writeFile(dir / "a.txt", "a");
    qvtest::writeFile(dir / "z.txt", "z");
    qvtest::writeFile(dir / "closed/secret.txt", "s");
    // Mode 0 on closed stops a non-root user from resolving the secret link, which gives EACCES.
    // Root would pass the check, hence asUnprivilegedUser.
    chmod((dir / "closed").c_str(), 0);
    std::filesystem::create_symlink("loop", dir / "loop");
    std::filesystem::create_symlink(dir / "closed/secret.txt", dir / "secret");

    // Returns a bool instead of using EXPECT, so the verdict comes back as asUnprivilegedUser's
    // result.
    const auto listsAroundTheBadEntries = [&] {
        for (const bool ignoreKinds : {false, true}) {
            for (const unsigned fields : {unsigned(ListNames), unsigned(ListAll)}) {
                const EntryKindsIgnored scope(ignoreKinds);
                const auto entries = ListDirectory(dir, fields);
                // Both bad links must still appear, in byte order among the good entries.
                if (names(entries) != std::vector<std::string>{"a.txt", "closed", "loop", "secret", "z.txt"})
                    return false;
                const struct {
                    const char *name;
                    int error;
                    EntryKind kind;
                } expected[] = {
                    {"a.txt", 0, EntryKind::File},
                    {"loop", ELOOP, EntryKind::Other},
                    {"secret", EACCES, EntryKind::Other},
                    {"z.txt", 0, EntryKind::File},
                };
                for (const auto &e : expected)
                    if (named(entries, e.name).Error != e.error || named(entries, e.name).Kind != e.kind)
                        return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(qvtest::asUnprivilegedUser(listsAroundTheBadEntries));
    // The mode is restored first, because remove_all must enter closed to delete secret.txt.
    chmod((dir / "closed").c_str(), 0755);
    std::filesystem::remove_all(dir);
}

} // namespace
