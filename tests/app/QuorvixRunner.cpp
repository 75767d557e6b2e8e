/*
 * Starts the quorvix binary as a child process in a cron-like environment, and gives tests read
 * and write access to job records and logs. startQuorvix is the only place a process is started.
 * runQuorvix waits for it and collects its result, runJob checks that result, killQuorvixWhen
 * polls and kills it, and loadedLibraries wraps a run with the loader's report turned on. storeJob
 * and loadJob go through TJob's field functions. logLines strips each log line's stamp, and
 * logHasLine searches those lines.
 */
#include "QuorvixRunner.h"

#include "engine/Job.h"
#include "engine/JobRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <thread>

namespace qvtest {

std::unique_ptr<QProcess> startQuorvix(const std::vector<std::string> &args, const std::function<void()> &inChild)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The display and language variables are removed, so no run depends on the machine's screen or
    // locale settings.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "LANGUAGE", "QT_QPA_PLATFORM"})
        env.remove(name);
    // The machine's real crontab is never touched: a test that wants tasks
    // points QUORVIX_CRONTAB at the fake crontab itself.
    if (!env.contains("QUORVIX_CRONTAB"))
        env.insert("QUORVIX_CRONTAB", "/nonexistent/crontab");
    process->setProcessEnvironment(env);
    QStringList arguments;
    for (const std::string &a : args)
        arguments << QString::fromStdString(a);
    // Cron starts a job with every signal at its default action; a test run
    // from a script's background command or under nohup would otherwise pass
    // its ignored SIGINT or SIGHUP on, and the program keeps those ignored.
    process->setChildProcessModifier([inChild] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, SIG_DFL);
        if (inChild)
            inChild();
    });
    process->start(QUORVIX_BINARY_DIR "/quorvix", arguments);
    if (!process->waitForStarted(30000))
        throw std::runtime_error("quorvix did not start");
    return process;
}

bool killQuorvixWhen(const std::vector<std::string> &args, const std::function<bool(pid_t)> &ready,
                     std::chrono::microseconds every)
{
    const std::unique_ptr<QProcess> process = startQuorvix(args);
    const auto pid = static_cast<pid_t>(process->processId());
    bool killed = false;
    // The loop ends when the program exits on its own or after 60 s. In either case killed stays
    // false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (process->state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
        if (ready(pid)) {
            // SIGKILL cannot be caught, so the program stops mid-work without any cleanup of its
            // own.
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(every);
    }
    // This waits for the killed or finished process to end before the QProcess is destroyed.
    process->waitForFinished(30000);
    return killed;
}

ProgramResult runQuorvix(const std::vector<std::string> &args)
{
    const std::unique_ptr<QProcess> process = startQuorvix(args);
    if (!process->waitForFinished(120000))
        throw std::runtime_error("quorvix did not finish");
    // After a crash or a kill, exitCode has no meaning, so -1 is reported instead.
    return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
            process->readAllStandardOutput().toStdString(), process->readAllStandardError().toStdString()};
}

void runJob(const std::string &key, int status)
{
    const ProgramResult result = runQuorvix({key});
    EXPECT_EQ(result.exitCode, status) << result.err;
    EXPECT_EQ(result.out, "");
    // stderr must be empty exactly when status is 0.
    EXPECT_EQ(result.err.empty(), status == 0) << result.err;
}

std::set<std::string> loadedLibraries(const std::vector<std::string> &args)
{
    // Only for this run: the loader's report on stderr would fail later tests.
    struct LoaderReport {
        // The variable is set in the test's own environment, which startQuorvix copies. The
        // destructor removes it again even if runQuorvix throws.
        LoaderReport() { setenv("LD_DEBUG", "files", 1); }
        ~LoaderReport() { unsetenv("LD_DEBUG"); }
    };
    const ProgramResult result = [&] {
        LoaderReport report;
        return runQuorvix(args);
    }();
    EXPECT_EQ(result.exitCode, 0);
    // This matches the loader's lines such as "file=/usr/lib/libcurl.so.4 [0]", capturing the path
    // before " [".
    static const std::regex loaded(R"(file=(\S+) \[)");
    std::set<std::string> names;
    for (std::sregex_iterator it(result.err.begin(), result.err.end(), loaded), end; it != end; ++it)
        names.insert(std::filesystem::path((*it)[1].str()).filename());
    return names;
}

void storeJob(const std::string &key, const qv::TStringList &values, const std::vector<qv::TStringList> &sources,
              const std::vector<qv::TStringList> &actions)
{
    qv::TJob jobs;
    qv::TStringList fields;
    for (int i = 0; i < values.Count(); ++i)
        jobs.SetField(values.Names(i), values.ValueFromIndex(i), fields);
    // The source and action lists are each stored as one serialized field.
    jobs.SetField("Sources", jobs.ListToString(sources), fields);
    jobs.SetField("Actions", jobs.ListToString(actions), fields);
    jobs.SaveFields(fields, key);
}

qv::TStringList loadJob(const std::string &key)
{
    qv::TJob jobs;
    qv::TStringList fields;
    qv::TStringList values;
    // If no record can be read, an empty list is returned rather than partial values.
    if (!jobs.LoadFields(fields, key))
        return values;
    for (int i = 0; i < fields.Count(); ++i)
        values.SetValue(fields[i], jobs.GetFieldValue(fields[i], fields));
    return values;
}

std::vector<std::string> logLines(const std::string &key)
{
    std::vector<std::string> lines;
    const std::filesystem::path file = qv::GetLogFileName(key);
    if (!std::filesystem::exists(file))
        return lines;
    qv::TStringList text;
    text.SetText(readFile(file));
    // "<date> <time> text": the date and time are the first two blank-separated words.
    static const std::regex stamp(R"(^\S+ \S+(?: [AaPp][Mm])? ?)");
    for (int i = 0; i < text.Count(); ++i)
        lines.push_back(std::regex_replace(text[i], stamp, "", std::regex_constants::format_first_only));
    return lines;
}

bool logHasLine(const std::string &key, const std::string &line)
{
    const std::vector<std::string> lines = logLines(key);
    // A line must match whole; a line that merely contains the text does not count.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace qvtest
