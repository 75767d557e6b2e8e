#pragma once

#include "platform/StringList.h"

#include <QProcess>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvtest {

// What one run of build/quorvix left behind.
struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program as a separate process, the way cron starts it: the test's
// data folder and HOME, no display, no locale, and no crontab unless the test
// set QUORVIX_CRONTAB.
ProgramResult runQuorvix(const std::vector<std::string> &args);
// Runs the job stored under key (and its follow-ups) that way, expecting it
// to end with status, nothing on stdout, and lines on stderr unless status is
// 0 (1: a failure, 2: an item logged an error line).
void runJob(const std::string &key, int status = 0);
// Starts the program as runQuorvix does without waiting for it to end, with
// SIGTERM, SIGINT and SIGHUP at their default actions whatever the test
// inherited; inChild, when given, runs in the new process just before the
// program (to start it with a signal ignored, as nohup does).
std::unique_ptr<QProcess> startQuorvix(const std::vector<std::string> &args,
                                       const std::function<void()> &inChild = {});

// Starts the program with args and kills it (SIGKILL) as soon as ready(pid)
// says so, looking every `every` for at most a minute; then waits for it to
// end. False when the run ended before ready said so.
bool killQuorvixWhen(const std::vector<std::string> &args, const std::function<bool(pid_t)> &ready,
                     std::chrono::microseconds every = std::chrono::microseconds(200));

// Every shared library the dynamic loader loaded for one run of the program
// with args, at start or later, as glibc's loader reports them (file names).
// Expects the run to end with status 0.
std::set<std::string> loadedLibraries(const std::vector<std::string> &args);

// Stores a job record under key with the given values; sources and actions
// are item value lists stored as the job's nested rows.
void storeJob(const std::string &key, const qv::TStringList &values,
              const std::vector<qv::TStringList> &sources = {},
              const std::vector<qv::TStringList> &actions = {});
// The stored values of a job; empty when it has no readable record.
qv::TStringList loadJob(const std::string &key);

// The job's log file, one entry per line, with each line's date and time cut
// off (blank lines stay empty). Missing file: no lines.
std::vector<std::string> logLines(const std::string &key);
// Whether one of those lines is line, whole.
bool logHasLine(const std::string &key, const std::string &line);

} // namespace qvtest
