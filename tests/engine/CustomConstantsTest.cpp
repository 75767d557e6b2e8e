/*
 * Tests how constant placeholders written as %const_Name% are expanded, how the built-in date,
 * time and random names are formatted, and how constant names are collected, filled with values,
 * stored and expanded in fields. FixedSources supplies a fixed clock and a predictable letter
 * source, and counts how often each is asked, so tests can check that one text reads the clock
 * once and draws once per random name. The default-locale check runs the test binary again as a
 * child process, with an environment chosen by the parent test. The other tests call the library
 * functions directly and compare whole strings or lists.
 */
#include "engine/CustomConstants.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

namespace {

using qv::TStringList;

// Builds a local date and time from separate fields, so each case states its moment in one call.
QDateTime At(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

// A fixed clock and a random source that hands out "AAAA...", "BBBB...", ... and
// counts how often each was asked.
class FixedSources {
public:
    // The default moment is the leap-day case used in most tests, and the C locale gives English
    // month and day names.
    explicit FixedSources(QDateTime now = At(2024, 2, 29, 7, 8, 9, 12), QLocale locale = QLocale::c())
    {
        // The lambdas capture this so they can update the counters, which is why copying is
        // deleted below: a copy's sources would still count into the original.
        sources.Now = [this, now] {
            ++clockReadings;
            return now;
        };
        // Each call returns count copies of the next capital letter: the first draw gives A, the
        // second B, and so on.
        sources.RandomLetters = [this](int count) { return std::string(count, char('A' + draws++)); };
        sources.Locale = std::move(locale);
    }
    FixedSources(const FixedSources &) = delete;

    qv::TConstantSources sources;
    int clockReadings = 0;
    int draws = 0;
};

// Makes a fresh FixedSources for every call, so each case starts at letter A with an unread clock.
std::string Expand(const std::string &s, const TStringList &constants = {})
{
    FixedSources fixed;
    return qv::ExpandConstants(s, constants, fixed.sources);
}

struct FormatCase {
    QDateTime at;
    const char *name;
    const char *expected;
};

// Worked example for the leap moment 07:08:09.012: of hour 8·60000+9·1000+12 = 489012; of day adds
// 7·3600000 = 25689012; of week adds three days past Monday = 284889012; of month adds 28 days =
// 2444889012; of year adds 59 days = 5123289012.
TEST(CustomConstantsTest, ReservedNamesHaveTheirExactFormats)
{
    // A leap day (Thursday) with every field below ten where it can be, the first
    // millisecond steps of a year that begins on a Monday, and the last millisecond
    // of a week and year that end on a Sunday.
    const QDateTime leap = At(2024, 2, 29, 7, 8, 9, 12);
    // Zero-padded millisecond counts are as wide as the largest possible value: 7 digits for an
    // hour (3599999) up to 11 for a year (31535999999).
    const QDateTime newYear = At(2024, 1, 1, 0, 0, 0, 5);
    const QDateTime yearEnd = At(2023, 12, 31, 23, 59, 59, 999);
    // The cases also show that the year is padded to four digits, that names the built-in table
    // does not know (including message fields such as Subject) give "", and that lookup ignores
    // letter case.
    const FormatCase cases[] = {
        {leap, "Date", "20240229"},
        {leap, "Time", "070809"},
        {leap, "Now", "20240229070809"},
        {leap, "Year", "2024"},
        {leap, "Month", "2"},
        {leap, "Day", "29"},
        {leap, "Hour", "7"},
        {leap, "Minute", "8"},
        {leap, "Second", "9"},
        {leap, "Millisecond", "12"},
        {leap, "MonthZeroPad", "02"},
        {leap, "DayZeroPad", "29"},
        {leap, "HourZeroPad", "07"},
        {leap, "MinuteZeroPad", "08"},
        {leap, "SecondZeroPad", "09"},
        {leap, "MillisecondZeroPad", "012"},
        {leap, "MonthNameShort", "Feb"},
        {leap, "MonthNameLong", "February"},
        {leap, "DayNameShort", "Thu"},
        {leap, "DayNameLong", "Thursday"},
        {leap, "MillisecondOfHour", "489012"},
        {leap, "MillisecondOfDay", "25689012"},
        {leap, "MillisecondOfWeek", "284889012"},
        {leap, "MillisecondOfMonth", "2444889012"},
        {leap, "MillisecondOfYear", "5123289012"},
        {leap, "MillisecondOfHourZeroPad", "0489012"},
        {leap, "MillisecondOfDayZeroPad", "25689012"},
        {leap, "MillisecondOfWeekZeroPad", "284889012"},
        {leap, "MillisecondOfMonthZeroPad", "2444889012"},
        {leap, "MillisecondOfYearZeroPad", "05123289012"},
        {newYear, "Date", "20240101"},
        {newYear, "Time", "000000"},
        {newYear, "Millisecond", "5"},
        {newYear, "MillisecondZeroPad", "005"},
        {newYear, "MillisecondOfHour", "5"},
        {newYear, "MillisecondOfHourZeroPad", "0000005"},
        {newYear, "MillisecondOfDayZeroPad", "00000005"},
        {newYear, "MillisecondOfWeekZeroPad", "000000005"},
        {newYear, "MillisecondOfMonthZeroPad", "0000000005"},
        {newYear, "MillisecondOfYearZeroPad", "00000000005"},
        {newYear, "DayNameLong", "Monday"},
        {yearEnd, "DayNameShort", "Sun"},
        {yearEnd, "MillisecondOfHour", "3599999"},
        {yearEnd, "MillisecondOfDay", "86399999"},
        {yearEnd, "MillisecondOfWeek", "604799999"},
        {yearEnd, "MillisecondOfMonth", "2678399999"},
        {yearEnd, "MillisecondOfYearZeroPad", "31535999999"},
        {yearEnd, "Now", "20231231235959"},
        {At(987, 6, 5, 4, 3, 2, 1), "Date", "09870605"},
        {leap, "AccountName", ""},
        {leap, "SenderAddressDomain", ""},
        {leap, "SenderAddressName", ""},
        {leap, "Subject", ""},
        {leap, "Username", ""},
        {leap, "NoSuchName", ""},
        {leap, "millisecondofdayzeropad", "25689012"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + c.at.toString(Qt::ISODateWithMs).toStdString());
        // Each case gets its own sources set to that case's moment.
        FixedSources fixed(c.at);
        EXPECT_EQ(qv::GetBuiltInConstantValue(c.name, fixed.sources), c.expected);
    }
}

TEST(CustomConstantsTest, MonthAndDayNamesFollowTheLocale)
{
    // With an explicit Hungarian locale, the names come from that locale and not from the C
    // default.
    FixedSources fixed(At(2024, 2, 29, 7, 8, 9, 12), QLocale(QLocale::Hungarian, QLocale::Hungary));
    EXPECT_EQ(qv::GetBuiltInConstantValue("MonthNameLong", fixed.sources), "február");
    EXPECT_EQ(qv::GetBuiltInConstantValue("DayNameLong", fixed.sources), "csütörtök");
}

// Runs in a child process started by the test below, with the environment that
// test chose; compares the default month name with the one it was told to expect.
TEST(CustomConstantsTest, DefaultLocaleChild)
{
    // The parent test sets this variable only in the child's environment; in a normal run it is
    // absent, so the test is skipped.
    const char *expected = std::getenv("QV_EXPECTED_MONTH");
    if (!expected)
        GTEST_SKIP() << "runs only as the child of DefaultLocaleComesFromTheEnvironment";
    qv::TConstantSources sources = qv::DefaultConstantSources();
    // Only the clock is fixed here; the locale stays the one DefaultConstantSources took from the
    // process environment.
    sources.Now = [] { return At(2024, 2, 29, 7, 8, 9, 12); };
    EXPECT_EQ(qv::GetBuiltInConstantValue("MonthNameLong", sources), expected);
}

// Starts this same binary through /proc/self/exe, filtered to the child test, with exactly the
// given environment and nothing inherited. It returns the child's exit code, or -1 if the spawn
// fails or the child did not exit normally.
int RunChildWithEnvironment(std::vector<std::string> environment)
{
    std::vector<char *> argv{const_cast<char *>("/proc/self/exe"),
                             const_cast<char *>("--gtest_filter=CustomConstantsTest.DefaultLocaleChild")};
    argv.push_back(nullptr);
    std::vector<char *> envp;
    // environment is taken by value, so these pointers into its strings stay valid until the child
    // has been spawned.
    for (std::string &line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CustomConstantsTest, DefaultLocaleComesFromTheEnvironment)
{
    // No locale at all, as under cron: the same English names in every process.
    EXPECT_EQ(RunChildWithEnvironment({"QV_EXPECTED_MONTH=February"}), 0);
    // The third case shows that LC_TIME overrides LANG for month names.
    EXPECT_EQ(RunChildWithEnvironment({"QV_EXPECTED_MONTH=február", "LANG=hu_HU.UTF-8"}), 0);
    EXPECT_EQ(RunChildWithEnvironment({"QV_EXPECTED_MONTH=Februar", "LANG=hu_HU.UTF-8", "LC_TIME=de_DE.UTF-8"}),
              0);
}

TEST(CustomConstantsTest, ReservedNamesAreKnownInAnyLetterCase)
{
    // Every reserved name must also be recognised in all capitals.
    for (const auto name : qv::ReservedConstantNames) {
        std::string upper(name);
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(qv::IsBuiltInConstant(upper)) << upper;
    }
    // Only exact names count: an extra letter or an unlisted random length is not built in.
    EXPECT_FALSE(qv::IsBuiltInConstant("Dates"));
    EXPECT_FALSE(qv::IsBuiltInConstant("RandomAlpha4"));
    EXPECT_FALSE(qv::IsBuiltInConstant(""));
}

struct ExpandCase {
    const char *text;
    const char *expected;
};

TEST(CustomConstantsTest, ExpandsPlaceholdersAndLeavesNonPlaceholdersAlone)
{
    // "Date=" in the list overrides the built-in value, but the empty "Time=" does not, so
    // %const_Time% still gives the clock's time.
    const TStringList constants{"Folder=/in", "Date=override", "Subject=Report", "Time="};
    // A name that is empty or holds '-', a space or a non-ASCII letter is not a placeholder and is
    // left as written. A name that matches but is missing from the list gives "", and the percent
    // closing one placeholder cannot open the next.
    const ExpandCase cases[] = {
        {"%const_Folder%/a.txt", "/in/a.txt"},
        {"%CONST_folder%/a.txt", "/in/a.txt"},
        {"%CoNsT_FOLDER%", "/in"},
        {"%const_Folder%%const_Folder%", "/in/in"},
        {"%const_Folder%const_Folder%", "/inconst_Folder%"},
        {"%const_%", "%const_%"},
        {"%const_a-b%", "%const_a-b%"},
        {"%const_a b%", "%const_a b%"},
        {"%const_é%", "%const_é%"},
        {"%constant_Folder%", "%constant_Folder%"},
        {"const_Folder%", "const_Folder%"},
        {"%const_Folder", "%const_Folder"},
        {"100% of %const_Folder%", "100% of /in"},
        {"/a/%const_Missing%/b", "/a//b"},
        {"%const_Date%", "override"},
        {"%const_Time%", "070809"},
        {"%const_Subject%-%const_Username%.", "Report-."},
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const ExpandCase &c : cases)
        EXPECT_EQ(Expand(c.text, constants), c.expected) << c.text;
}

TEST(CustomConstantsTest, ValuesAreInsertedAsTyped)
{
    // Backslashes, $ signs and placeholder text inside a value must pass through unchanged.
    const TStringList constants{"Target=C:\\out\\$1\\$<name>\\t", "Nested=%const_Target%", "Other=x"};
    EXPECT_EQ(Expand("%const_Target%|%const_Other%", constants), "C:\\out\\$1\\$<name>\\t|x");
    // A value is not searched for placeholders again.
    EXPECT_EQ(Expand("%const_Nested%|%const_Target%", constants), "%const_Target%|C:\\out\\$1\\$<name>\\t");
}

// In a replacement template the value still reads as typed; the template's own
// syntax around it stays syntax.
TEST(CustomConstantsTest, ValuesGoIntoATemplateEscaped)
{
    const TStringList constants{"Target=C:\\out\\$1", "Empty="};
    // In a template, each backslash and $ of the value gets a backslash in front, so C:\out\$1
    // becomes C:\\out\\\$1, while the template's own $1, \n and $2 stay unescaped.
    EXPECT_EQ(qv::ExpandConstantsInTemplate("$1\\n%const_Target%%const_Empty%$2", constants),
              "$1\\nC:\\\\out\\\\\\$1$2");
    EXPECT_EQ(qv::ExpandConstantsInTemplate("no placeholder $1", constants), "no placeholder $1");
}

TEST(CustomConstantsTest, OneValuePerNameInOneText)
{
    FixedSources fixed;
    // RandomAlpha8 appears twice in different letter cases and still gives one value, so there are
    // three draws: A for 8, B for 16, C for 32. Both Time names share one clock reading.
    const std::string text = "%const_RandomAlpha8%-%const_randomalpha8%-%const_RandomAlpha16%-%const_RandomAlpha32%"
                             "-%const_Time%-%const_TIME%";
    EXPECT_EQ(qv::ExpandConstants(text, {}, fixed.sources),
              "AAAAAAAA-AAAAAAAA-" + std::string(16, 'B') + "-" + std::string(32, 'C') + "-070809-070809");
    EXPECT_EQ(fixed.draws, 3);
    EXPECT_EQ(fixed.clockReadings, 1);
    // A separate text draws again.
    EXPECT_EQ(qv::ExpandConstants("%const_RandomAlpha8%", {}, fixed.sources), "DDDDDDDD");
    // A value in the list wins and nothing is drawn.
    EXPECT_EQ(qv::ExpandConstants("%const_RandomAlpha8%", {"RANDOMALPHA8=fixed"}, fixed.sources), "fixed");
    EXPECT_EQ(fixed.draws, 4);
}

// The date and time names of one text tell one moment, also when the clock
// passes midnight on New Year's Eve while the text is expanded.
TEST(CustomConstantsTest, OneReadingOfTheClockPerText)
{
    // The clock moves two seconds on every reading, so a second reading within one text would show
    // the next year.
    QDateTime clock = At(2026, 12, 31, 23, 59, 59, 0);
    int readings = 0;
    qv::TConstantSources sources;
    sources.Locale = QLocale::c();
    sources.Now = [&] {
        ++readings;
        const QDateTime now = clock;
        clock = clock.addSecs(2);
        return now;
    };
    // 2026 is not a leap year, so 23:59:59.000 on 31 December is 365·86400000 − 1000 = 31535999000
    // ms into the year.
    EXPECT_EQ(qv::ExpandConstants("%const_Date%-%const_Time% %const_Now% %const_Year%%const_MonthZeroPad% "
                                  "%const_DayNameShort% %const_MillisecondOfYear%",
                                  {}, sources),
              "20261231-235959 20261231235959 202612 Thu 31535999000");
    EXPECT_EQ(readings, 1);
    // The next text reads the clock again.
    EXPECT_EQ(qv::ExpandConstants("%const_Date%-%const_Time%", {}, sources), "20270101-000001");
}

TEST(CustomConstantsTest, DefaultRandomLettersAreCapitals)
{
    // Without explicit sources the default sources are used. Two 32-letter draws matching by
    // chance is practically impossible.
    const std::string letters = qv::GetBuiltInConstantValue("RandomAlpha32");
    ASSERT_EQ(letters.size(), 32u);
    EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << letters;
    EXPECT_NE(qv::GetBuiltInConstantValue("RandomAlpha32"), letters);
}

TEST(CustomConstantsTest, ContainsConstant)
{
    EXPECT_TRUE(qv::ContainsConstant("/data/%CONST_Day%/x"));
    // A name made only of a digit counts as a placeholder; an empty name or one with a dot does
    // not.
    EXPECT_TRUE(qv::ContainsConstant("%const_1%"));
    EXPECT_FALSE(qv::ContainsConstant("/data/%const_%/x"));
    EXPECT_FALSE(qv::ContainsConstant("/data/%const_a.b%/x"));
    EXPECT_FALSE(qv::ContainsConstant(""));
}

TEST(CustomConstantsTest, ExtractConstantNamesOnceInOrder)
{
    TStringList names{"existing"};
    // With false, built-in names such as Date are skipped, and names already in the list are not
    // added again, compared without regard to case (b after B, EXISTING after existing). The first
    // spelling is the one kept.
    qv::ExtractConstantNames("%const_B%%const_Date%%const_a%%const_b%%const_EXISTING%%const_%", names, false);
    EXPECT_EQ(names, (TStringList{"existing", "B", "a"}));
    // With true, built-in names are collected as well; Date is then a duplicate of date and A of
    // a.
    qv::ExtractConstantNames("%const_c%%const_date%%const_Date%%const_A%", names, true);
    EXPECT_EQ(names, (TStringList{"existing", "B", "a", "c", "date"}));
}

TEST(CustomConstantsTest, CollectConstantNamesOverExpandableValues)
{
    // Stored out of order: collection follows the fixed order of the value names.
    const TStringList values{"Subject=%const_S%",          "Other=%const_Other%", "FilterFilename=%const_F%",
                             "FilterFilenameEnabled=0",    "Path=%const_P%%const_Date%",
                             "ZIP_FilterFilename=%const_Z%", "ZIP_FilterFilenameEnabled=1"};
    TStringList names;
    // Only expandable values count, so Other is ignored. With both flags false, built-in names are
    // skipped, and FilterFilename is skipped because FilterFilenameEnabled is 0.
    qv::CollectConstantNames(values, nullptr, names, false, false);
    EXPECT_EQ(names, (TStringList{"P", "S", "Z"}));
    names.Clear();
    // The fourth argument adds built-in names (Date) and the fifth adds the disabled filter's F.
    qv::CollectConstantNames(values, nullptr, names, true, true);
    EXPECT_EQ(names, (TStringList{"P", "Date", "S", "F", "Z"}));
}

TEST(CustomConstantsTest, CollectConstantNamesWithParallelFieldNames)
{
    // A grid's column: the value names beside it, one of them past its last line.
    const TStringList fieldNames{"FilterFilenameEnabled", "FilterFilename", "Body", "Filename", "To"};
    // values[i] is named by fieldNames[i]: Filename gives N and Body gives B. The To name has no
    // value and is passed over.
    const TStringList values{"0", "%const_F%", "%const_B%", "%const_N%"};
    TStringList names;
    qv::CollectConstantNames(values, &fieldNames, names, false, false);
    EXPECT_EQ(names, (TStringList{"N", "B"}));
    names.Clear();
    qv::CollectConstantNames(values, &fieldNames, names, false, true);
    EXPECT_EQ(names, (TStringList{"N", "B", "F"}));
}

TEST(CustomConstantsTest, FillConstantValuesFromDefaults)
{
    TStringList names{"a", "B", "c"};
    // Each name is matched without regard to case and keeps its own spelling. Its value is
    // everything after the first '=' of the default ("x=y"), or empty when there is no default.
    qv::FillConstantValues(names, {"A=1", "b=x=y"});
    EXPECT_EQ(names, (TStringList{"a=1", "B=x=y", "c="}));
}

TEST(CustomConstantsTest, StoreChangedValuesWritesOnlyChanges)
{
    TStringList defaults{"Keep=same", "Change=old", "Remove=gone", "Case=abc", "Untouched=1"};
    // Names match without regard to case and keep the stored spelling, while values compare
    // exactly (abc becomes ABC). An empty value deletes the entry, and new names are appended at
    // the end.
    qv::StoreChangedValues({"keep=same", "Change=new", "Remove=", "Case=ABC", "Added=v"}, defaults);
    EXPECT_EQ(defaults, (TStringList{"Keep=same", "Change=new", "Case=ABC", "Untouched=1", "Added=v"}));
}

TEST(CustomConstantsTest, ExpandConstantsInFieldsByName)
{
    FixedSources fixed;
    TStringList values{"Path=/in/%const_Dir%", "Other=%const_Dir%", "Subject=%const_Missing%",
                       "FilterFilename=%const_Dir%.txt", "FilterFilenameEnabled=0"};
    // Only expandable fields change, and a disabled filter is still expanded. Subject expands to
    // empty and its whole entry is dropped.
    qv::ExpandConstantsInFields(values, nullptr, {"dir=sub"}, fixed.sources);
    EXPECT_EQ(values, (TStringList{"Path=/in/sub", "Other=%const_Dir%", "FilterFilename=sub.txt",
                                   "FilterFilenameEnabled=0"}));
}

TEST(CustomConstantsTest, ExpandConstantsInFieldsWithParallelFieldNames)
{
    FixedSources fixed;
    const TStringList fieldNames{"Other", "Body", "Subject", "To"};
    TStringList values{"%const_Dir%", "in %const_Dir%", "%const_Missing%"};
    // With parallel field names, a value that expands to empty stays in place as "" instead of
    // being removed.
    qv::ExpandConstantsInFields(values, &fieldNames, {"Dir=sub"}, fixed.sources);
    EXPECT_EQ(values, (TStringList{"%const_Dir%", "in sub", ""}));
}

} // namespace
