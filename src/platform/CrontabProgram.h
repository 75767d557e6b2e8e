#pragma once

#include <string>

namespace qv {

// The crontab program that reads and installs one user's table, started
// without a shell. Failures throw ETaskSchedulerError with crontab's own
// words; a refusal for lack of privileges is marked AccessDenied.
class TCrontabProgram {
public:
    // program: a name looked up in PATH or a path. user: empty for the
    // current user's table, else the user whose table "-u" names.
    TCrontabProgram(std::string program, std::string user);

    // $QUORVIX_CRONTAB, else "crontab".
    static std::string DefaultProgram();

    // Whether the program can be started at all.
    bool Runs() const;
    // The installed table; a user without one has an empty table.
    std::string List() const;
    // Installs text as the whole table.
    void Install(const std::string &text) const;

private:
    struct Result {
        int ExitCode = -1;
        std::string Out, Err;
    };
    Result run(const std::string &action, const std::string *input) const;
    void fail(const std::string &action, const Result &result) const;

    std::string program_;
    std::string user_;
};

} // namespace qv
