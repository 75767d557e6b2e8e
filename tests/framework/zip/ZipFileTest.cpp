/*
 * Tests TZipFile end to end. Entries are built with AddFile, SetData and SetFileDate or with
 * AddFromFile, written with SaveToStream or SaveToFile, and read back with LoadFromStream or
 * LoadFromFile. Results are checked byte for byte, against a second save or against ZipDeflate and
 * ZipCrc32 of the same data. Some tests patch header bytes of a saved archive at their fixed ZIP
 * offsets to reproduce names written by other systems. Others change CPU affinity or the
 * open-files limit to show that background work never changes the archive that comes out.
 */
#include "framework/zip/ZipCodec.h"
#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipFile.h"
#include "LowOpenFilesLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <sched.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using qv::TZipFile;

// A DOS date and time word. The date is in the high 16 bits: years since 1980 from bit 25, month
// from bit 21, day from bit 16. The time is in the low 16 bits: hour from bit 11, minute from bit
// 5, and seconds halved in the low 5 bits. So 44 gives 2024 and 22 gives 44 seconds.
constexpr uint32_t Jan15_2024_103044 = (44u << 25 | 1u << 21 | 15u << 16) | (10u << 11 | 30u << 5 | 22u);

// The same count and seed always give the same bytes, so expected data can be rebuilt for
// comparison. Each char keeps the low 8 bits of a 32-bit draw.
std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string SaveToString(const TZipFile &zip)
{
    std::ostringstream out;
    zip.SaveToStream(out);
    return out.str();
}

// Failure is reported through a non-fatal expectation, so the caller still gets the TZipFile and
// the test goes on to report the later mismatches.
TZipFile LoadFromString(const std::string &bytes)
{
    TZipFile zip;
    std::istringstream in(bytes);
    EXPECT_TRUE(zip.LoadFromStream(in));
    return zip;
}

// attributes holds external attribute values that must come back unchanged after a round trip.
struct Member {
    std::string name;
    std::string data;
    uint32_t attributes;
};

// Built once on first use and shared by every test. Tests index the members by position 0 to 3,
// matching the entry order of SampleArchive: index 1 is the 300000 random bytes, 2 is the empty
// entry and 3 is the non-ASCII name.
const std::vector<Member> &Members()
{
    static const std::vector<Member> members = {
        {"readme.txt", std::string(5000, 'r') + "end", 0x20},
        {"bin/random.dat", RandomBytes(300000, 7), 0x21},
        {"empty", "", 0x00},
        {"Dossiers/été €.txt", "non-ASCII name", 0x22},
    };
    return members;
}

// Entry i holds member i. Every entry gets the same fixed date, so two saves of this archive give
// identical bytes.
TZipFile SampleArchive()
{
    TZipFile zip;
    for (const Member &member : Members()) {
        const int index = zip.AddFile(member.name, member.attributes);
        zip.SetData(index, member.data);
        zip.SetFileDate(index, Jan15_2024_103044);
    }
    return zip;
}

TEST(ZipFile, RoundTripKeepsNamesDataDatesAndAttributes)
{
    const std::string bytes = SaveToString(SampleArchive());
    const TZipFile loaded = LoadFromString(bytes);
    ASSERT_EQ(loaded.Count(), static_cast<int>(Members().size()));
    for (int i = 0; i < loaded.Count(); ++i) {
        const Member &member = Members()[static_cast<size_t>(i)];
        const qv::TZipEntry &entry = loaded.Entry(i);
        EXPECT_EQ(entry.Name, member.name);
        EXPECT_EQ(loaded.GetData(i), member.data) << member.name;
        EXPECT_EQ(entry.DosDateTime(), Jan15_2024_103044);
        EXPECT_EQ(entry.ExternalAttributes(), member.attributes);
        EXPECT_EQ(entry.UncompressedSize(), member.data.size());
        // Method 8 is deflate, so even the empty member is written deflated rather than stored.
        EXPECT_EQ(entry.Method(), 8);
    }
    // Loaded entries are written back byte for byte.
    EXPECT_EQ(SaveToString(loaded), bytes);
}

TEST(ZipFile, NewEntriesAreDeflatedAndNonAsciiNamesFlaggedUtf8)
{
    const TZipFile zip = SampleArchive();
    const qv::TZipEntry &empty = zip.Entry(2);
    // Index 2 is the member "empty".
    EXPECT_EQ(zip.StoredData(2), std::string("\x03\x00", 2)); // the empty deflate stream
    // The CRC-32 of no bytes is 0.
    EXPECT_EQ(empty.Central.Fields.Crc32, 0u);
    // An ASCII name gets no flags; the non-ASCII name at index 3 is flagged UTF-8 in both its
    // local and central header.
    EXPECT_EQ(zip.Entry(0).Local.Fields.Flags, 0);
    EXPECT_EQ(zip.Entry(3).Local.Fields.Flags, qv::ZipFlagUtf8);
    EXPECT_EQ(zip.Entry(3).Central.Fields.Flags, qv::ZipFlagUtf8);
    // The central header's compressed size must count exactly the stored bytes, and its CRC must
    // be that of the uncompressed data.
    EXPECT_EQ(zip.Entry(1).Central.Fields.CompressedSize, zip.StoredData(1).size());
    EXPECT_EQ(zip.Entry(1).Central.Fields.Crc32, qv::ZipCrc32(Members()[1].data));
}

// Large entries are compressed in the background; the archive must not show it.
TEST(ZipFile, BackgroundCompressionGivesTheSameBytesAsCompressingAtOnce)
{
    // There are 24 entries of about 120000 bytes each: a run of one letter that deflates well,
    // followed by random bytes. Lengths and seeds differ, so no two stored streams match.
    std::vector<std::string> datas;
    for (unsigned i = 0; i < 24; ++i)
        datas.push_back(std::string(70000 + i * 1000, static_cast<char>('a' + i)) + RandomBytes(50000, i));
    TZipFile zip;
    for (size_t i = 0; i < datas.size(); ++i) {
        const int index = zip.AddFile("f" + std::to_string(i), 0);
        zip.SetData(index, datas[i]);
        zip.SetFileDate(index, Jan15_2024_103044);
    }
    // Replacing entries whose compression may still be running.
    zip.SetData(3, "small now");
    // AddFile with the existing name "f5" returns index 5, so this replaces entry 5 with the data
    // of entry 7 rather than adding a 25th entry.
    zip.SetData(zip.AddFile("f5", 0), datas[7]);
    zip.SetFileDate(5, Jan15_2024_103044);
    // Brings the expectations in line with the two replacements.
    datas[3] = "small now";
    datas[5] = datas[7];

    const std::string bytes = SaveToString(zip);
    for (int i = 0; i < zip.Count(); ++i) {
        const std::string &data = datas[static_cast<size_t>(i)];
        // ZipDeflate run once over the whole data is the reference, so background compression must
        // give exactly the same stream.
        EXPECT_EQ(zip.StoredData(i), qv::ZipDeflate(data)) << i;
        EXPECT_EQ(zip.Entry(i).Central.Fields.Crc32, qv::ZipCrc32(data)) << i;
        EXPECT_EQ(zip.Entry(i).Local.Fields.CompressedSize, zip.StoredData(i).size()) << i;
        EXPECT_EQ(zip.GetData(i), data) << i;
    }
    // Reloading and saving again must reproduce the archive exactly.
    EXPECT_EQ(SaveToString(LoadFromString(bytes)), bytes);
}

// Large entries are compressed in pieces on several cores; the pieces make one
// stream, and the archive is the same byte for byte whatever the cores.
TEST(ZipFile, PiecesOfALargeEntryGiveTheSameArchiveOnOneCoreAsOnAll)
{
    std::string large;
    // Short text rows with 0 to 4 random bytes each are added until the data passes three
    // ZipChunkSize. The data then spans at least four pieces, and the last piece holds at least
    // 777 bytes.
    for (int i = 0; large.size() < 3 * qv::ZipChunkSize + 777; ++i)
        large += "row " + std::to_string(i * 7919 % 100003) + " " + RandomBytes(i % 5, static_cast<unsigned>(i)) + "\n";
    // Each call builds and saves the same one-entry archive, so the two results can differ only
    // through the cores used.
    const auto archive = [&] {
        TZipFile zip;
        const int index = zip.AddFile("large", 0x20);
        zip.SetData(index, large);
        zip.SetFileDate(index, Jan15_2024_103044);
        return SaveToString(zip);
    };
    const std::string allCores = archive();
    // Builds a CPU set holding only the lowest-numbered CPU this process may run on.
    cpu_set_t usable, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &usable)) {
            CPU_SET(cpu, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    const std::string oneCore = archive();
    // Restores the original set, so the tests that follow run on all cores again.
    sched_setaffinity(0, sizeof usable, &usable);
    // Compared with == so that a mismatch does not print megabytes of archive bytes.
    EXPECT_TRUE(oneCore == allCores);
    // The pieces must decode as one stream giving back the whole input.
    EXPECT_EQ(LoadFromString(allCores).GetData(0), large);
}

// New entries pass through memory on their way to the spool file: reads
// before the save, dates changed on entries already written and the
// completion in place must all see them, on one core as on many.
TEST(ZipFile, AnArchiveSpooledBesideItsTargetIsCompletedThereWithLaterChanges)
{
    qvtest::TempDir dir;
    const std::string target = (dir / "out.zip").string();
    // One entry in pieces, its header set right after its last; then over a
    // megabyte of small ones, the last of them still in memory at the end.
    std::vector<std::string> datas{RandomBytes(2 * qv::ZipChunkSize + 99, 99)};
    // Forty more entries of just over 40000 random bytes each, together over a megabyte.
    for (unsigned i = 0; i < 40; ++i)
        datas.push_back(RandomBytes(40000 + i, i));
    TZipFile zip;
    // Called before any entry is added, so every entry goes to the spool beside target.
    zip.SpoolBeside(target);
    for (size_t i = 0; i < datas.size(); ++i) {
        const fs::path file = dir / ("in/f" + std::to_string(i));
        qvtest::writeFile(file, datas[i]);
        // With folder "in", entry i is named "in/f<i>".
        zip.AddFromFile(file.string(), "in", 0x20, Jan15_2024_103044);
    }
    // Adding 1 << 16 raises the day field by one, from the 15th to the 16th.
    constexpr uint32_t Later = Jan15_2024_103044 + (1u << 16); // a day later
    ASSERT_EQ(zip.Entry(0).DosDateTime(), Jan15_2024_103044); // every header written
    // Re-dates every entry, including those whose headers the spool already holds.
    for (int i = 0; i < zip.Count(); ++i)
        zip.SetFileDate(i, Later);
    // Reads before any save must return each entry's data.
    for (int i = 0; i < zip.Count(); ++i)
        EXPECT_EQ(zip.GetData(i), datas[static_cast<size_t>(i)]) << i;
    const std::string streamed = SaveToString(zip);
    // Saving to the spool's own target completes it there; the result must match the streamed
    // save.
    zip.SaveToFile(target);
    EXPECT_TRUE(qvtest::readFile(target) == streamed);
    // Only out.zip and the "in" folder may be left in dir.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary file";
    TZipFile saved;
    ASSERT_TRUE(saved.LoadFromFile(target));
    ASSERT_EQ(saved.Count(), static_cast<int>(datas.size()));
    for (int i = 0; i < saved.Count(); ++i) {
        // The Date field holds the high 16 bits of the DOS word, so it is compared with Later >>
        // 16.
        EXPECT_EQ(saved.Entry(i).Local.Fields.Date, Later >> 16) << i;
        EXPECT_EQ(saved.GetData(i), datas[static_cast<size_t>(i)]) << i;
    }
}

// A file waiting for its turn stays open until a worker reads it: however many
// cores there are, the files open at once must stay within the process's limit.
TEST(ZipFile, AddingManyFilesStaysWithinTheLimitOfOpenFiles)
{
    qvtest::TempDir dir;
    std::vector<std::string> datas;
    // The 300 input files are written before the limit is lowered, so only adding and saving run
    // under it.
    for (unsigned i = 0; i < 300; ++i) {
        datas.push_back(RandomBytes(20000, i));
        qvtest::writeFile(dir / ("f" + std::to_string(i)), datas.back());
    }
    // Forty is far below the 300 files added next.
    const qvtest::LowOpenFilesLimit limit(40);
    TZipFile zip;
    for (size_t i = 0; i < datas.size(); ++i)
        zip.AddFromFile((dir / ("f" + std::to_string(i))).string(), "", 0x20, Jan15_2024_103044);
    const TZipFile saved = LoadFromString(SaveToString(zip));
    ASSERT_EQ(saved.Count(), static_cast<int>(datas.size()));
    for (int i = 0; i < saved.Count(); ++i)
        EXPECT_EQ(saved.GetData(i), datas[static_cast<size_t>(i)]) << i;
}

TEST(ZipFile, EntryNamesAreCaseSensitiveAndBackslashesBecomeSlashes)
{
    TZipFile zip;
    // The backslash is stored as a slash.
    zip.SetData(zip.AddFile("Docs\\a.txt", 0), "first");
    EXPECT_EQ(zip.Entry(0).Name, "Docs/a.txt");
    // A name that differs only in case is a new entry at index 1.
    EXPECT_EQ(zip.AddFile("DOCS/A.TXT", 0), 1);
    zip.SetData(1, "other");
    EXPECT_EQ(zip.AddFile("Docs/a.txt", 0x01), 0); // the same name replaces the entry
    zip.SetData(0, "second");
    ASSERT_EQ(zip.Count(), 2);
    EXPECT_EQ(zip.GetData(0), "second");
    // The replacement also takes the new attributes.
    EXPECT_EQ(zip.Entry(0).ExternalAttributes(), 0x01u);
    EXPECT_EQ(zip.GetData(1), "other");
}

TEST(ZipFile, UnflaggedNamesFromDosHostsReadAsCp437UnlessAUnicodePathFieldGivesThem)
{
    TZipFile zip;
    // "#" is a placeholder, patched below in the saved bytes; with an ASCII name the entry is
    // written unflagged.
    zip.SetData(zip.AddFile("caf#.txt", 0), "x");
    std::string cp437 = SaveToString(zip);
    // Patches every occurrence, both the local and the central copy of the name; the loop ends
    // when no "caf#" is left.
    for (size_t at; (at = cp437.find("caf#")) != std::string::npos;)
        cp437[at + 3] = '\x82'; // CP437 e-acute, local and central name
    // The name is unflagged and made on MS-DOS, so its bytes are read as CP437.
    EXPECT_EQ(LoadFromString(cp437).Entry(0).Name, "café.txt");

    zip.SetData(zip.AddFile("Ünïcode.txt", 0), "y");
    std::string unflagged = SaveToString(zip);
    // Entry 0 begins the archive, so its local header size plus its stored data size is the offset
    // of entry 1's local header.
    const size_t local = zip.Entry(0).Local.Size() + zip.Entry(0).CompressedSize();
    // The last central header is entry 1's.
    const size_t central = unflagged.rfind("PK\x01\x02");
    // Flags are a little-endian 16-bit field at offset 6 of a local header and offset 8 of a
    // central one, so bit 11 lies in the byte at offset 7 and 9.
    unflagged[local + 7] = unflagged[central + 9] = 0; // clear bit 11 of both flag fields
    const TZipFile loaded = LoadFromString(unflagged);
    EXPECT_EQ(loaded.Entry(1).Central.Fields.Flags, 0);
    // Without the flag, the name still reads as the UTF-8 it was written as, not as CP437.
    EXPECT_EQ(loaded.Entry(1).Name, "Ünïcode.txt");
}

// A one-entry archive as some maker writes it: the name's bytes unflagged and
// the central entry's "made by" and internal attributes as given.
std::string ArchiveWithRawName(const std::string &name, uint16_t madeBy, uint16_t internalAttributes)
{
    // A placeholder of the same length keeps every name length and offset valid after the swap.
    // Being ASCII, it also leaves the flag clear.
    const std::string placeholder(name.size(), '#');
    TZipFile zip;
    zip.SetData(zip.AddFile(placeholder, 0x20), "x");
    std::string bytes = SaveToString(zip);
    for (size_t at; (at = bytes.find(placeholder)) != std::string::npos;)
        bytes.replace(at, name.size(), name);
    // In a central header, "version made by" is the 16-bit little-endian field at offset 4 and
    // internal attributes begin at offset 36; only the low byte of the attributes is set.
    const size_t central = bytes.rfind("PK\x01\x02");
    bytes[central + 4] = static_cast<char>(madeBy & 0xFF);
    bytes[central + 5] = static_cast<char>(madeBy >> 8);
    bytes[central + 36] = static_cast<char>(internalAttributes);
    return bytes;
}

// An unflagged name is read in the code page of the system that made it: CP437
// from DOS, OS/2 and NTFS hosts, whatever the bytes; the bytes themselves from
// a Unix host, whose tools write names as the file system had them.
TEST(ZipFile, UnflaggedNamesAreReadAsTheMakersSystemWroteThem)
{
    const struct {
        const char *maker;
        std::string stored;
        uint16_t madeBy;
        uint16_t internalAttributes;
        std::string read;
    } cases[] = {
        {"PKZIP 2.x on MS-DOS, capitals", "M\x9aLLER.DOC", 0x0014, 0, "MÜLLER.DOC"},
        {"PKZIP 2.x on MS-DOS, sharp s", "stra\xe1" "e.txt", 0x0014, 0, "straße.txt"},
        {"MS-DOS, bytes that happen to be UTF-8", "caf\xc3\xa9.txt", 0x0014, 0, "caf├⌐.txt"},
        {"MS-DOS, version 2.5", "caf\x82.txt", 0x0019, 0, "café.txt"},
        {"MS-DOS, version 2.0, a text file", "caf\x82.txt", 0x0014, 1, "café.txt"},
        {"OS/2", "caf\x82.txt", 0x0614, 0, "café.txt"},
        {"NTFS", "caf\x82.txt", 0x0B3F, 0, "café.txt"},
        {"Unix, UTF-8", "caf\xc3\xa9.txt", 0x031E, 0, "café.txt"},
        {"Unix, Latin-1", "caf\xe9.txt", 0x0314, 0, "caf\xe9.txt"},
        {"Unix, a stray byte in a folder", "d\x80/x.txt", 0x0314, 0, "d\x80/x.txt"},
        {"OS X, UTF-8", "caf\xc3\xa9.txt", 0x1314, 0, "café.txt"},
        {"OS X, no UTF-8", "caf\x82.txt", 0x1314, 0, "café.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maker);
        const TZipFile loaded = LoadFromString(ArchiveWithRawName(c.stored, c.madeBy, c.internalAttributes));
        // The loader keeps the flag as read; it does not set it after decoding the name.
        EXPECT_EQ(loaded.Entry(0).Central.Fields.Flags, 0);
        EXPECT_EQ(loaded.Entry(0).Name, c.read);
    }
}

// Whatever bytes a file name holds, the entry this program zips comes back
// with that name when it unzips it, also after it appended to the archive.
TEST(ZipFile, NamesComeBackAsTheyWereZipped)
{
    // The names cover plain ASCII, valid UTF-8, Latin-1 bytes, a stray 0x80 inside a folder name
    // and an overlong UTF-8 sequence.
    const std::string names[] = {"plain.txt", "été €.txt", "caf\xe9.txt", "d\xe9j\xe0/vu \x80.txt",
                                 "overlong \xc0\xaf.txt"};
    qvtest::TempDir dir;
    TZipFile zip;
    for (const std::string &name : names)
        zip.SetData(zip.AddFile(name, 0x20), name);
    zip.SaveToFile((dir / "first.zip").string());
    TZipFile appended;
    ASSERT_TRUE(appended.LoadFromFile((dir / "first.zip").string()));
    // A Latin-1 name is added after reloading, so the save keeps the loaded entries' names while
    // writing a new one.
    appended.SetData(appended.AddFile("na\xefve.txt", 0x20), "appended");
    appended.SaveToFile((dir / "appended.zip").string());

    TZipFile loaded;
    ASSERT_TRUE(loaded.LoadFromFile((dir / "appended.zip").string()));
    ASSERT_EQ(loaded.Count(), int(std::size(names)) + 1);
    for (int i = 0; i < loaded.Count(); ++i) {
        const std::string name = i < int(std::size(names)) ? names[i] : "na\xefve.txt";
        SCOPED_TRACE(name);
        EXPECT_EQ(loaded.Entry(i).Name, name);
        // With folders kept, the path returned must be out/name with the name's bytes unchanged.
        EXPECT_EQ(loaded.ExtractToFolder(i, (dir / "out").string(), true), (dir / "out" / name).string());
        EXPECT_TRUE(fs::is_regular_file(dir / "out" / name));
    }
}

TEST(ZipFile, EmptyArchiveIsReadBackAsEmptyAndOtherBytesAreNoArchive)
{
    const std::string empty = SaveToString(TZipFile());
    // An end of central directory record with no comment is 22 bytes.
    EXPECT_EQ(empty.size(), 22u); // the end record alone
    EXPECT_EQ(LoadFromString(empty).Count(), 0);

    // No bytes at all, plain text and random bytes each fail to load, and the archive already in
    // zip stays untouched.
    for (const std::string &bytes : {std::string(), std::string("just text, no archive"), RandomBytes(5000, 3)}) {
        TZipFile zip = SampleArchive();
        std::istringstream in(bytes);
        EXPECT_FALSE(zip.LoadFromStream(in));
        EXPECT_EQ(zip.Count(), 4); // left as it was
    }
}

TEST(ZipFile, IndexOutsideTheEntriesIsRefused)
{
    TZipFile zip = SampleArchive();
    // Index 4 is one past the last of the sample's four entries.
    for (int index : {-1, 4}) {
        EXPECT_THROW(zip.GetData(index), qv::Exception);
        EXPECT_THROW(zip.SetData(index, "x"), qv::Exception);
        EXPECT_THROW(zip.SetFileDate(index, 0), qv::Exception);
        // The catch checks the message and rethrows, so EXPECT_THROW still sees the exception
        // type.
        EXPECT_THROW(
            try { zip.Entry(index); } catch (const qv::Exception &e) {
                EXPECT_STREQ(e.what(), "Index out of range.");
                throw;
            },
            qv::Exception);
    }
}

TEST(ZipFile, AddFromFileNamesTheEntryAfterTheFolderAndTheFile)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "report.txt", "figures");
    TZipFile zip;
    // The folder and the file name are joined with "/"; an empty folder gives the bare file name.
    EXPECT_TRUE(zip.AddFromFile((dir / "report.txt").string(), "2024/Q1", 0x20, Jan15_2024_103044));
    EXPECT_TRUE(zip.AddFromFile((dir / "report.txt").string(), "", 0x20, Jan15_2024_103044));
    ASSERT_EQ(zip.Count(), 2);
    EXPECT_EQ(zip.Entry(0).Name, "2024/Q1/report.txt");
    EXPECT_EQ(zip.Entry(1).Name, "report.txt");
    EXPECT_EQ(zip.GetData(0), "figures");
    EXPECT_EQ(zip.Entry(0).DosDateTime(), Jan15_2024_103044);
    try {
        zip.AddFromFile((dir / "missing.txt").string(), "", 0, 0);
        FAIL() << "a missing file was added";
    } catch (const qv::Exception &e) {
        // The error names the missing file.
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
    }
}

TEST(ZipFile, SaveReplacesTheFileWholeAndKeepsTheOldOneWhenItFails)
{
    qvtest::TempDir dir;
    const std::string target = (dir / "out.zip").string();
    SampleArchive().SaveToFile(target);
    const std::string saved = qvtest::readFile(target);
    EXPECT_EQ(saved, SaveToString(SampleArchive()));
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // Reads the umask by setting it to 0 and then restoring it. The saved file must have the mode
    // a newly created file gets, 0666 less the umask.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~[] { mode_t m = umask(0); umask(m); return m; }());

    TZipFile tooMany;
    // 65536 entries, one more than the 16-bit entry count of a classic end record can hold, so
    // saving must fail.
    for (int i = 0; i <= 0xFFFF; ++i)
        tooMany.AddFile("f" + std::to_string(i), 0);
    EXPECT_THROW(tooMany.SaveToFile(target), qv::EZipFileError);
    // The failed save leaves the earlier file as it was and no temporary file beside it.
    EXPECT_EQ(qvtest::readFile(target), saved);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ZipFile, ExtractionWritesBelowTheFolderAndRefusesNamesThatLeaveIt)
{
    TZipFile zip;
    // Names that must stay inside out, alongside ones that would leave it through "..", an
    // absolute path or a leading backslash.
    for (const char *name : {"top.txt", "sub/./deep/file.txt", "folder/", "../evil.txt", "/abs.txt",
                             "\\back.txt", "a/../../up.txt", "a/..", "ok..name.txt"})
        zip.SetData(zip.AddFile(name, 0), name);
    qvtest::TempDir dir;
    const fs::path out = dir / "out";
    struct Case {
        int index;
        const char *kept;   // path below out with folders kept, nullptr: refused
        const char *flat;   // path below out without folders
    } cases[] = {
        {0, "top.txt", "top.txt"},
        {1, "sub/deep/file.txt", "file.txt"},
        {2, "folder", ""},
        {3, nullptr, nullptr},
        {4, nullptr, nullptr},
        {5, nullptr, nullptr},
        {6, nullptr, nullptr},
        {7, nullptr, nullptr},
        {8, "ok..name.txt", "ok..name.txt"},
    };
    for (const Case &c : cases) {
        for (bool keep : {true, false}) {
            const char *expected = keep ? c.kept : c.flat;
            if (!expected) {
                EXPECT_THROW(zip.ExtractToFolder(c.index, out.string(), keep), qv::EZipFileError)
                    << zip.Entry(c.index).Name;
                continue;
            }
            const fs::path written = zip.ExtractToFolder(c.index, out.string(), keep);
            // Comparing weakly_canonical paths makes "." parts and a folder's trailing slash
            // irrelevant. With folders dropped, the folder entry maps to out itself.
            EXPECT_EQ(fs::weakly_canonical(written), fs::weakly_canonical(out / expected));
            if (!zip.Entry(c.index).IsFolder()) {
                EXPECT_EQ(qvtest::readFile(written), zip.GetData(c.index));
            }
        }
    }
    // Nothing may appear outside out, neither beside it nor at the root.
    for (const char *outside : {"evil.txt", "abs.txt", "back.txt", "up.txt"})
        EXPECT_FALSE(fs::exists(dir / outside)) << outside;
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_TRUE(fs::is_directory(out / "folder"));
}

} // namespace
