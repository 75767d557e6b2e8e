/*
 * Checks the shell command a scheduled job runs, and the text built around it. TaskShellCommand
 * builds a cd, locale and exec line from a TTaskProgram and a job key, and CronLine wraps it in a
 * crontab line with a year check. The first test feeds the command part of that line to /bin/sh in
 * an empty environment, as cron does. Further tests cover refused paths, which program file gets
 * scheduled, which locale variables SessionLocale passes on, and the autostart desktop entry.
 */
#include "platform/AutostartEntry.h"
#include "platform/Process.h"
#include "platform/TaskCommand.h"
#include "platform/TaskScheduler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace {

using namespace qv;

// What cron hands to /bin/sh -c: the text after the time fields up to the
// first unescaped "%", each "\%" read as "%" (cron's own reading; a backslash
// before anything else stays and escapes nothing).
std::string cronCommand(const std::string &line)
{
    // Skips the five time fields, each of which is ended by one space.
    std::size_t start = 0;
    for (int field = 0; field < 5; ++field)
        start = line.find(' ', start) + 1;
    std::string command;
    bool escaped = false;
    for (const char c : line.substr(start)) {
        if (escaped) {
            escaped = false;
            if (c == '%') {
                // The backslash was already appended, so it is overwritten with '%'. For example,
                // a\%b gives a%b and a\x stays a\x. In a\\%b the second backslash is taken as the
                // escaped character, so the '%' after it ends the command at a\\.
                command.back() = '%';
                continue;
            }
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '%') {
            break;
        }
        command += c;
    }
    return command;
}

int thisYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts years from 1900.
    return local.tm_year + 1900;
}

TCronEntry weeklyEntry(int year)
{
    TCronEntry entry;
    // The bit sets are indexed by value. This entry means 10:30 on day-of-week 1, on every day of
    // the month and every month, limited to the given year.
    entry.Minutes.set(30);
    entry.Hours.set(10);
    entry.DaysOfWeek.set(1);
    for (int i = 1; i <= 31; ++i)
        entry.DaysOfMonth.set(i);
    for (int i = 1; i <= 12; ++i)
        entry.Months.set(i);
    entry.Year = year;
    return entry;
}

TEST(TaskCommand, CronStartsTheProgramWithTheKeyAndTheDataFolderFromAnEmptyEnvironment)
{
    qvtest::TempDir dir;
    // Folder names with everything sh, cron and quoting could trip over.
    const std::filesystem::path data = dir / "data $HOME `id` it's 50% \\%done\\";
    const std::filesystem::path programFolder = dir / "prog \\' 100%";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(programFolder);
    const std::filesystem::path record = dir / "record.txt";
    const std::filesystem::path program = programFolder / "quorvix";
    // The script records its argument count, its first argument, the data-folder variable, the
    // working folder, LANG, LC_TIME and HOME, separated by '|'.
    qvtest::writeFile(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$1\" \"$QUORVIX_HOME\" \"$PWD\" \"$LANG\" \"$LC_TIME\" "
                               "\"$HOME\" > '" + record.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    const TTaskProgram setup{data.string(), program.string(), {{"LANG", "hu_HU.UTF-8"}, {"LC_TIME", "en_DK.UTF-8"}}};
    const std::string shell = TaskShellCommand(setup, "ABCDEFGHIJKLMNOP");
    for (const int year : {thisYear(), thisYear() + 1}) {
        std::filesystem::remove(record);
        const std::string line = CronLine(weeklyEntry(year), shell);
        // env -i clears the whole environment first, so the command must itself set everything the
        // program needs.
        const ProcessResult run = StartProcess({"/usr/bin/env", "-i", "/bin/sh", "-c", cronCommand(line)}, true);
        ASSERT_TRUE(run.Started);
        // For next year's line, the year check must stop the run before the script starts, so no
        // record is written.
        if (year != thisYear()) {
            EXPECT_FALSE(std::filesystem::exists(record)) << "the year check stops another year's run";
            continue;
        }
        ASSERT_EQ(run.ExitCode, 0u) << line;
        // Expects one argument, the key. The data-folder variable and the working folder are both
        // the data folder, and the locale comes from the setup. HOME stays empty because nothing
        // sets it.
        EXPECT_EQ(qvtest::readFile(record), "1|ABCDEFGHIJKLMNOP|" + data.string() + "|" + data.string() +
                                                "|hu_HU.UTF-8|en_DK.UTF-8||")
            << line;
    }
}

TEST(TaskCommand, PathsWithLineBreaksAreRefused)
{
    // A line feed or a carriage return in either path is refused.
    for (const auto &setup : {TTaskProgram{"/data\nrm -rf ~", "/usr/bin/quorvix", {}},
                              TTaskProgram{"/data", "/usr/bin/quor\rvix", {}}}) {
        EXPECT_THROW(TaskShellCommand(setup, "ABCDEFGHIJKLMNOP"), ETaskSchedulerError);
    }
    // Paths and values go in single quotes and the key goes bare; exec replaces the shell with the
    // program.
    EXPECT_EQ(TaskShellCommand({"/data", "/usr/bin/quorvix", {{"LANG", "C.UTF-8"}}}, "KEY"),
              "cd '/data' && LANG='C.UTF-8' QUORVIX_HOME='/data' exec '/usr/bin/quorvix' KEY");
}

// A schedule saved from the window program must start the command-line
// program, which loads no window library.
TEST(TaskCommand, TaskProgramIsTheCommandLineProgram)
{
    // Only a program file named exactly as the window program is swapped for the command-line name
    // in the same folder. Folder names and other file names are kept as they are.
    const struct {
        std::filesystem::path running;
        std::string scheduled;
    } cases[] = {
        {"/opt/q/quorvix-window", "/opt/q/quorvix"},
        {"/opt/q/quorvix", "/opt/q/quorvix"},
        {"/opt/quorvix-window/quorvix", "/opt/quorvix-window/quorvix"}, // a folder's name does not count
        {"/opt/q/quorvix-window.old", "/opt/q/quorvix-window.old"},
        {"/build/tests/test_platform", "/build/tests/test_platform"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TaskProgramFile(c.running), c.scheduled) << c.running;
    }
}

TEST(TaskCommand, SessionLocaleTakesLangAndLcValues)
{
    // setenv changes this process's environment for the rest of the run. LANG and upper-case LC_
    // names are kept, while a value with a line break, LC_lower and LCX are dropped.
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_TIME", "en_DK.UTF-8", 1);
    setenv("LC_MESSAGES", "bad\nvalue", 1);
    setenv("LC_lower", "x", 1);
    setenv("LCX", "x", 1);
    const auto locale = SessionLocale();
    for (const auto &[name, value] : locale)
        EXPECT_TRUE(name == "LANG" || name.starts_with("LC_")) << name;
    EXPECT_NE(std::find(locale.begin(), locale.end(), std::pair<std::string, std::string>{"LANG", "de_DE.UTF-8"}),
              locale.end());
    EXPECT_NE(std::find(locale.begin(), locale.end(), std::pair<std::string, std::string>{"LC_TIME", "en_DK.UTF-8"}),
              locale.end());
    for (const auto &[name, value] : locale)
        EXPECT_TRUE(name != "LC_MESSAGES" && name != "LC_lower") << name;
}

TEST(TaskCommand, AutostartEntryQuotesItsExecLine)
{
    EXPECT_EQ(AutostartEntry("ABCDEFGHIJKLMNOP", "cd 'a\"b$c`d\\e%f' && exec KEY"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Quorvix scheduled job ABCDEFGHIJKLMNOP\n"
              "Exec=/bin/sh -c \"cd 'a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f' && exec KEY\"\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "X-GNOME-Autostart-enabled=true\n");
    // With XDG_CONFIG_HOME set, UserConfigFolder returns it, and the entry goes into its autostart
    // folder under a name built from the key.
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(AutostartFile(UserConfigFolder(), "KEY"), "/cfg/autostart/quorvix-KEY.desktop");
}

} // namespace
