/*
 * Builds the parts of a crontab entry that starts the program for one job: the program file to
 * run, the session's locale variables, sh quoting, the shell command and the final crontab line.
 * TaskShellCommand quotes each path and value with ShellQuote, and CronLine then escapes every "%"
 * of that command for cron.
 */
#include "platform/TaskCommand.h"

#include "platform/TaskScheduler.h"

#include <algorithm>

// The process environment that SessionLocale walks.
extern char **environ;

namespace qv {

namespace {

bool isLocaleName(std::string_view name)
{
    if (name == "LANG")
        return true;
    // "LC_ALL" and "LC_TIME" pass; "LC_" alone and "LC_all" do not.
    return name.starts_with("LC_") && name.size() > 3 &&
           std::all_of(name.begin() + 3, name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; });
}

void refuseLineBreak(const std::string &text, const char *what)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        throw ETaskSchedulerError(std::string("The ") + what + " holds a line break and cannot be scheduled: " + text);
}

} // namespace

std::string TaskProgramFile(const std::filesystem::path &running)
{
    if (running.filename() == WindowProgramName)
        return (running.parent_path() / CommandLineProgramName).string();
    return running.string();
}

std::vector<std::pair<std::string, std::string>> SessionLocale()
{
    std::vector<std::pair<std::string, std::string>> locale;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos || !isLocaleName(text.substr(0, equals)))
            continue;
        const std::string_view value = text.substr(equals + 1);
        if (value.find_first_of("\r\n") == std::string_view::npos)
            locale.emplace_back(text.substr(0, equals), value);
    }
    // Sorted by name, then value, so the locale comes out in the same order whatever the
    // environment's order, LANG before LC_TIME.
    std::sort(locale.begin(), locale.end());
    return locale;
}

std::string ShellQuote(std::string_view word)
{
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else if (c == '\\')
            quoted += "\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string TaskShellCommand(const TTaskProgram &program, std::string_view key)
{
    refuseLineBreak(program.DataFolder, "data folder");
    refuseLineBreak(program.Program, "program path");
    const std::string folder = ShellQuote(program.DataFolder);
    std::string command = "cd " + folder + " && ";
    for (const auto &[name, value] : program.Locale)
        command += name + "=" + ShellQuote(value) + " ";
    command += "QUORVIX_HOME=" + folder + " exec " + ShellQuote(program.Program) + " " + std::string(key);
    return command;
}

std::string CronLine(const TCronEntry &entry, const std::string &shellCommand)
{
    std::string command = shellCommand;
    // With Year 2030 the command runs only when date prints 2030; the "%" of "+%Y" is escaped with
    // the rest below.
    if (entry.Year != 0)
        command = "[ \"$(date +%Y)\" = " + std::to_string(entry.Year) + " ] && " + command;
    std::string line = CronTimeFields(entry) + " ";
    for (const char c : command) {
        // Every "%" is escaped, inside quotes too: "+%Y" becomes "+\%Y".
        if (c == '%')
            line += '\\';
        line += c;
    }
    return line;
}

} // namespace qv
