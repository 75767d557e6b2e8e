#pragma once

#include "platform/CronSchedule.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// What a scheduled start of the program needs besides the job key. cron and
// the session's autostart give the program none of the user's environment, so
// the data folder and the locale go into the command itself.
struct TTaskProgram {
    std::string DataFolder;
    std::string Program; // full path of the program file
    std::vector<std::pair<std::string, std::string>> Locale; // LANG and LC_* names with their values
};

// The program's two files, side by side in one folder: the command-line
// program, which links no window libraries so that a job starts fast, and the
// window program it hands a start without parameters to.
inline constexpr const char *CommandLineProgramName = "quorvix";
inline constexpr const char *WindowProgramName = "quorvix-window";

// The program file a task starts, given the running one: the window program
// schedules its command-line sibling, any other program itself.
std::string TaskProgramFile(const std::filesystem::path &running);

// LANG and the LC_* variables of this process, sorted by name; values that
// hold a line break are left out (no crontab line could carry them).
std::vector<std::pair<std::string, std::string>> SessionLocale();

// The word as one sh word in single quotes. A backslash is followed by a
// closing and reopening quote, so that cron's "\%" escape never meets it.
std::string ShellQuote(std::string_view word);

// The sh command that runs the job: cd '<data folder>' && <locale>
// QUORVIX_HOME='<data folder>' exec '<program>' <KEY>. Throws
// ETaskSchedulerError when the data folder or the program path holds a line
// break, which no crontab line can carry.
std::string TaskShellCommand(const TTaskProgram &program, std::string_view key);

// The crontab line for one entry: its time fields, then the command, behind a
// check of the year when the entry has one, with every "%" escaped for cron.
std::string CronLine(const TCronEntry &entry, const std::string &shellCommand);

} // namespace qv
