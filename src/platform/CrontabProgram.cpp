/*
 * Runs the crontab program as a child process without a shell, with "-u user" in front of the
 * action when a user is set, and collects its exit code, standard output and standard error. List
 * and Install build on run: List reads with "-l" and takes a "no crontab for" message as an empty
 * table, while Install feeds the text on standard input with "-". Any other nonzero exit goes to
 * fail, which throws with crontab's trimmed error text and marks it as a privilege refusal when
 * that text matches. Runs only checks that the program starts and finishes, whatever its exit
 * code.
 */
#include "platform/CrontabProgram.h"

#include "platform/TaskScheduler.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace qv {

namespace {

// crontab should not take long; a hung one must not hang the program.
constexpr int TimeoutMs = 30000;

bool refusedForPrivileges(const std::string &error)
{
    // The phrases are matched in English, which run forces with LC_ALL=C; any one of them anywhere
    // in the error output marks the failure as access denied.
    for (const char *text : {"must be privileged", "not allowed", "Permission denied", "permission denied"})
        if (error.find(text) != std::string::npos)
            return true;
    return false;
}

std::string trimmed(std::string text)
{
    // Only trailing newlines, carriage returns and spaces are cut; leading ones stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

TCrontabProgram::TCrontabProgram(std::string program, std::string user)
    : program_(std::move(program)), user_(std::move(user))
{
}

std::string TCrontabProgram::DefaultProgram()
{
    const char *program = std::getenv("QUORVIX_CRONTAB");
    // An empty variable counts as unset and falls back to "crontab".
    return program && *program ? program : "crontab";
}

bool TCrontabProgram::Runs() const
{
    try {
        // A nonzero exit still counts as running: run throws only when the program cannot start or
        // does not finish in time.
        run("-l", nullptr);
        return true;
    } catch (const ETaskSchedulerError &) {
        return false;
    }
}

std::string TCrontabProgram::List() const
{
    const Result result = run("-l", nullptr);
    if (result.ExitCode == 0)
        return result.Out;
    // A user without a table makes "crontab -l" fail, and that one case reads as an empty table
    // instead of an error.
    if (result.Err.find("no crontab for") != std::string::npos)
        return {};
    // fail always throws; the return below it only satisfies the compiler.
    fail("read", result);
    return {};
}

void TCrontabProgram::Install(const std::string &text) const
{
    const Result result = run("-", &text);
    if (result.ExitCode != 0)
        fail("write", result);
}

TCrontabProgram::Result TCrontabProgram::run(const std::string &action, const std::string *input) const
{
    QStringList arguments;
    // "-u" and the user go before the action.
    if (!user_.empty())
        arguments << "-u" << QString::fromStdString(user_);
    arguments << QString::fromStdString(action);
    QProcess process;
    // crontab's messages are matched in English.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    process.setProcessEnvironment(environment);
    // Without input the child reads the null device, so a crontab that reads standard input sees
    // end of file at once.
    if (!input)
        process.setStandardInputFile(QProcess::nullDevice());
    // The window program blocks its stop signals in every thread (a thread of
    // its own takes them); crontab starts with none blocked.
    process.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
    });
    process.start(QString::fromStdString(program_), arguments);
    if (!process.waitForStarted(TimeoutMs))
        throw ETaskSchedulerError("The scheduler program " + program_ + " cannot be started: " +
                                  process.errorString().toStdString());
    if (input) {
        process.write(input->data(), static_cast<qint64>(input->size()));
        // Closing the channel gives crontab end of file, so it can finish reading the table and
        // exit; without it waitForFinished would run into the timeout.
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(TimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw ETaskSchedulerError("The scheduler program " + program_ + " did not finish");
    }
    Result result;
    // A crash or a kill by signal gives -1, whatever exit code Qt reports.
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = process.readAllStandardOutput().toStdString();
    result.Err = process.readAllStandardError().toStdString();
    return result;
}

void TCrontabProgram::fail(const std::string &action, const Result &result) const
{
    const std::string owner = user_.empty() ? "the crontab" : "the crontab of " + user_;
    std::string message = "Cannot " + action + " " + owner;
    const std::string reason = trimmed(result.Err);
    // With no error text the exit code is shown instead, e.g. "Cannot write the crontab (exit code
    // 1)".
    message += reason.empty() ? " (exit code " + std::to_string(result.ExitCode) + ")" : ": " + reason;
    throw ETaskSchedulerError(message, refusedForPrivileges(result.Err));
}

} // namespace qv
