/*
 * Checks the FTP listing parsers and the walk guard against fixed listing texts. ParseMlsdListing
 * reads MLSD fact lines and ParseListListing reads Unix or DOS LIST lines. Both return an
 * FtpListing: Entries holds name, folder flag, size and an optional time in order, and Skipped
 * collects lines that were refused. expectEntries compares entries position by position. LIST
 * parsing is given a fixed Now so that Unix dates without a year resolve the same on every run.
 * The last test feeds FtpWalkGuard ids and depths to show which folders a walk may enter.
 */
#include "platform/net/FtpListing.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Builds a UTC time from calendar fields, so expected times never depend on the machine's time
// zone; tm_year counts from 1900 and tm_mon from 0, so at(2024, 3, 15) sets 124 and 2.
std::time_t at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

// Listings are parsed as of 2024-03-15 10:00 UTC.
const std::time_t Now = at(2024, 3, 15, 10, 0);

// One expected entry; every entry must carry a time, since expectEntries asserts Modified before
// comparing it.
struct Expected {
    std::string name;
    bool folder;
    std::int64_t size;
    std::time_t modified;
};

void expectEntries(const FtpListing &listing, const std::vector<Expected> &expected, const std::string &what)
{
    // A count mismatch stops here, so the indexing below stays inside both vectors.
    ASSERT_EQ(listing.Entries.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FtpEntry &e = listing.Entries[i];
        EXPECT_EQ(e.Name, expected[i].name) << what << " #" << i;
        EXPECT_EQ(e.IsFolder, expected[i].folder) << what << " " << e.Name;
        EXPECT_EQ(e.Size, expected[i].size) << what << " " << e.Name;
        // Asserting first keeps the dereference on the next line from reading an empty optional.
        ASSERT_TRUE(e.Modified) << what << " " << e.Name;
        EXPECT_EQ(*e.Modified, expected[i].modified) << what << " " << e.Name;
    }
}

} // namespace

TEST(ParseMlsdListing, ReadsFactsAndKeepsNamesWhole)
{
    // Fact names match in any case ("Type", "Size"), fractional seconds are dropped (23:59:59.123
    // gives 23:59:59), and only the one space after the facts separates the name, so three blanks
    // leave two. cdir and pdir lines yield no entries, and cdir supplies FolderUnique. The device
    // line is dropped without a report.
    const std::string data =
        "type=cdir;unique=801U1;modify=20240101000000; /home/bob\r\n"
        "type=pdir;unique=801U0;modify=20240101000000; /home\r\n"
        "Type=File;Size=5000000000;Modify=20240131235959.123;Unique=801U7; report 2024.csv\r\n"
        "type=dir;sizd=4096;modify=20230704120000;unique=801U9; sub\r\n"
        "type=file;size=3;modify=20240301080000;   three leading blanks\r\n"
        "type=OS.unix=slink:/srv/Target;size=9;modify=20240302080000; link\r\n"
        "type=OS.unix=chr-13/29;size=0;modify=20240302080000; device\r\n"
        "type=file;size=1;modify=20240302080000; a;b=c; d\r\n";
    const FtpListing listing = ParseMlsdListing(data);
    expectEntries(listing,
                  {{"report 2024.csv", false, 5000000000LL, at(2024, 1, 31, 23, 59, 59)},
                   {"sub", true, 0, at(2023, 7, 4, 12, 0)},
                   {"  three leading blanks", false, 3, at(2024, 3, 1, 8, 0)},
                   {"link", false, 9, at(2024, 3, 2, 8, 0)},
                   {"a;b=c; d", false, 1, at(2024, 3, 2, 8, 0)}},
                  "mlsd");
    EXPECT_EQ(listing.FolderUnique, "801U1");
    EXPECT_EQ(listing.Entries[0].Unique, "801U7");
    // Entries[3] is "link"; its target is the text after "slink:" in the type fact, with its case
    // kept.
    EXPECT_TRUE(listing.Entries[3].IsLink);
    EXPECT_EQ(listing.Entries[3].LinkTarget, "/srv/Target");
    EXPECT_TRUE(listing.Skipped.empty());
}

TEST(ParseListListing, ReadsUnixListingsInTheirVariants)
{
    // Covers the "total" line, the + and . marks after the permissions, numeric owners, a missing
    // group column, a year in place of a time, and a device's "1,   3" size. The character device
    // and the pipe are dropped, and nothing is reported for them.
    const std::string data =
        "total 24\r\n"
        "-rw-r--r--   1 bob  staff      1234 Mar 14 09:30 report.csv\r\n"
        "drwxr-xr-x+  3 1001 1001       4096 Jan  2  2021 archive\r\n"
        "-rw-r--r--.  1 bob             77 Dec 24 18:00 no group column\r\n"
        "-rw-r--r--   1 bob  staff         3 Mar 16 09:00  one leading blank\r\n"
        "-rw-r--r--   1 bob  staff  5000000000 Feb 29 00:00 big\r\n"
        "lrwxrwxrwx   1 bob  staff        11 Mar  1 12:00 current -> archive/x\r\n"
        "crw-rw-rw-   1 root root     1,   3 Mar  1 12:00 null\r\n"
        "prw-r--r--   1 bob  staff         0 Mar  1 12:00 pipe\r\n";
    // Against Now (2024-03-15), "Feb 29" without a year falls in 2024, where the day exists.
    const FtpListing listing = ParseListListing(data, Now);
    expectEntries(listing,
                  {{"report.csv", false, 1234, at(2024, 3, 14, 9, 30)},
                   {"archive", true, 4096, at(2021, 1, 2)},
                   // December is more than a day ahead in 2024: last year's.
                   {"no group column", false, 77, at(2023, 12, 24, 18, 0)},
                   // Tomorrow is close enough to be this year's (clocks differ).
                   {" one leading blank", false, 3, at(2024, 3, 16, 9, 0)},
                   {"big", false, 5000000000LL, at(2024, 2, 29)},
                   {"current", false, 11, at(2024, 3, 1, 12, 0)}},
                  "unix");
    EXPECT_TRUE(listing.Entries[5].IsLink);
    // The name stops before " -> " and the rest becomes LinkTarget.
    EXPECT_EQ(listing.Entries[5].LinkTarget, "archive/x");
    EXPECT_TRUE(listing.Skipped.empty());
}

TEST(ParseListListing, ReadsDosListings)
{
    // Two-digit years split by century: 24 gives 2024 and 99 gives 1999. 12:00PM is noon and
    // 12:30AM is 00:30. A <DIR> line is a folder with size 0.
    const std::string data =
        "01-31-24  12:00PM       <DIR>          Folder One\r\n"
        "03-04-2021  09:05AM                 1234 file.txt\r\n"
        "12-25-99  12:30AM              5000000000  spaced\r\n";
    const FtpListing listing = ParseListListing(data, Now);
    expectEntries(listing,
                  {{"Folder One", true, 0, at(2024, 1, 31, 12, 0)},
                   {"file.txt", false, 1234, at(2021, 3, 4, 9, 5)},
                   {" spaced", false, 5000000000LL, at(1999, 12, 25, 0, 30)}},
                  "dos");
}

TEST(FtpListings, SkipAndReportWhatCannotBeUsedSafely)
{
    struct Case {
        const char *what;
        std::string data;
        std::vector<std::string> kept;
        std::size_t skipped;
    };
    // Each prefix becomes a full line once a name and a newline are appended.
    const std::string unix = "-rw-r--r-- 1 bob staff 3 Mar 14 09:30 ";
    const std::string mlsd = "type=file;size=3;modify=20240314093000; ";
    const std::string folder = "drwxr-xr-x 2 bob staff 4096 Mar 14 09:30 ";
    const std::string dos = "03-14-24  09:30AM       <DIR>          ";
    // A name with a line break becomes two lines, and both are skipped, hence a count of 2.
    // Control characters stay in the name unchanged. Dot entries are dropped without a report, but
    // slashes and empty names are reported.
    const Case cases[] = {
        // A folder's own entry and its parent's are no entries, and nothing to report.
        {"unix dots", unix + ".\n" + unix + "..\n" + unix + "ok\n", {"ok"}, 0},
        {"unix folder dots", folder + ".\n" + folder + "..\n" + unix + "ok\n", {"ok"}, 0},
        {"dos folder dots", dos + ".\n" + dos + "..\n" + dos + "ok\n", {"ok"}, 0},
        {"unix slash", unix + "../../etc/passwd\n" + unix + "a/b\n" + unix + "ok\n", {"ok"}, 2},
        {"unix line break in a name", unix + "first\nhalf\n" + unix + "ok\n", {"ok"}, 2},
        {"unix control characters", unix + "tab\there\x1b[2J\n", {"tab\there\x1b[2J"}, 0},
        {"unix empty name", unix + "\n" + unix + "ok\n", {"ok"}, 1},
        {"mlsd dots and slash", mlsd + ".\n" + mlsd + "..\n" + mlsd + "/etc/passwd\n" + mlsd + "ok\n", {"ok"}, 1},
        {"mlsd folder dots", "type=dir; .\ntype=dir; ..\n" + mlsd + "ok\n", {"ok"}, 0},
        {"mlsd line break in a name", mlsd + "first\nhalf\n" + mlsd + "ok\n", {"ok"}, 2},
        {"mlsd no facts", "just a name\n" + mlsd + "ok\n", {"ok"}, 1},
        {"garbage", "hello world\n220 ready\n-rw-r--r-- 1 bob staff x Mar 14 09:30 bad size\n", {}, 3},
        {"bad dates", unix.substr(0, 27) + "Foo 14 09:30 x\n" + unix.substr(0, 27) + "Mar 44 09:30 y\n", {}, 2},
    };
    for (const Case &c : cases) {
        // "mlsd no facts" does not start with "type=", so its case name sends it to the MLSD
        // parser.
        const bool isMlsd = c.data.rfind("type=", 0) == 0 || std::string(c.what).rfind("mlsd", 0) == 0;
        const FtpListing listing = isMlsd ? ParseMlsdListing(c.data) : ParseListListing(c.data, Now);
        std::vector<std::string> kept;
        for (const FtpEntry &e : listing.Entries)
            kept.push_back(e.Name);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(listing.Skipped.size(), c.skipped) << c.what;
    }
}

// A date no calendar has is no date at all: taken as another day, it would
// let a date filter act on a day the server never gave.
TEST(FtpListings, ImpossibleDatesAreUnknownNeverAnotherDay)
{
    struct Case {
        std::string line;
        std::optional<std::time_t> modified; // nullopt: no date (MLSD), or the line is skipped (LIST)
    };
    const std::string unix = "-rw-r--r-- 1 bob staff 3 ";
    // Without a year, "Feb 30 09:30" is read as 2024 and is still impossible. 24:00, 09:60,
    // 13:00PM and 99:00AM are out of range, while 12:00AM is midnight.
    const Case cases[] = {
        {unix + "Feb 31 2023 x", std::nullopt},
        {unix + "Apr 31 2023 x", std::nullopt},
        {unix + "Feb 29 2023 x", std::nullopt},
        {unix + "Feb 29 2024 x", at(2024, 2, 29)},
        {unix + "Feb 30 09:30 x", std::nullopt},
        {unix + "Mar 14 24:00 x", std::nullopt},
        {unix + "Mar 14 09:60 x", std::nullopt},
        {"02-31-24  09:00AM  3 x", std::nullopt},
        {"02-29-23  09:00AM  3 x", std::nullopt},
        {"03-14-24  99:00AM  3 x", std::nullopt},
        {"03-14-24  13:00PM  3 x", std::nullopt},
        {"03-14-24  09:75AM  3 x", std::nullopt},
        {"00-14-24  09:00AM  3 x", std::nullopt},
        {"03-00-24  09:00AM  3 x", std::nullopt},
        {"02-29-24  12:00AM  3 x", at(2024, 2, 29, 0, 0)},
        {"04-30-24  12:59PM  3 x", at(2024, 4, 30, 12, 59)},
        {"type=file;size=3;modify=20230231120000; x", std::nullopt},
        {"type=file;size=3;modify=20240631120000; x", std::nullopt},
        {"type=file;size=3;modify=20240314250000; x", std::nullopt},
        {"type=file;size=3;modify=20240229235959; x", at(2024, 2, 29, 23, 59, 59)},
    };
    for (const Case &c : cases) {
        // A bad modify fact leaves an MLSD entry with no time. A bad LIST date skips the whole
        // line and reports it exactly as given, hence the three branches.
        const bool mlsd = c.line.starts_with("type=");
        const FtpListing listing = mlsd ? ParseMlsdListing(c.line) : ParseListListing(c.line, Now);
        if (c.modified) {
            ASSERT_EQ(listing.Entries.size(), 1u) << c.line;
            EXPECT_EQ(listing.Entries[0].Modified, c.modified) << c.line;
        } else if (mlsd) {
            ASSERT_EQ(listing.Entries.size(), 1u) << c.line;
            EXPECT_FALSE(listing.Entries[0].Modified) << c.line;
        } else {
            EXPECT_TRUE(listing.Entries.empty()) << c.line;
            EXPECT_EQ(listing.Skipped, std::vector<std::string>{c.line}) << c.line;
        }
    }
}

TEST(FtpWalkGuard, StopsAtARepeatedFolderAndBelowTheDepthLimit)
{
    // Enter refuses a unique id seen before at any depth, and any depth above MaxDepth. An empty
    // id is admitted again and again while the depth stays within the limit.
    FtpWalkGuard guard;
    EXPECT_TRUE(guard.Enter("root", 0));
    EXPECT_TRUE(guard.Enter("a", 1));
    EXPECT_FALSE(guard.Enter("root", 2)); // a link back up
    // A repeat is refused even at the depth where "a" was first entered.
    EXPECT_FALSE(guard.Enter("a", 1));
    EXPECT_TRUE(guard.Enter("", 1));
    EXPECT_TRUE(guard.Enter("", FtpWalkGuard::MaxDepth));
    EXPECT_FALSE(guard.Enter("", FtpWalkGuard::MaxDepth + 1));
    // An unseen id is still refused once the depth passes MaxDepth.
    EXPECT_FALSE(guard.Enter("deep", FtpWalkGuard::MaxDepth + 1));
}
