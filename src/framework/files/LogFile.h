#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

// Log files are opened and closed for every line so that other programs (the
// log viewer, a run started by cron) can read and append between lines.

// Appends Line and CR LF to the file, creating it (for its owner alone) when it
// does not exist. The line goes out in one write on a descriptor opened with
// O_APPEND, so lines of two processes never interleave; a last line cut short
// gets a line end first. Returns false on any failure (the line is lost),
// errno then telling why.
bool AppendLineToFile(const std::string &fileName, const std::string &line);

// A log file held open for a run, written by a thread of its own so that the
// run does not wait for the disk: lines are written in the order handed over,
// each in one write on an O_APPEND descriptor, as by AppendLineToFile, so
// lines of two processes never interleave and a crash loses no line written
// (only lines handed over a moment before). The file is opened (and created)
// at the first line; a failed open is tried again at the next line and the
// lines meanwhile are lost. After the file was replaced (TruncateTextFile
// renames an empty file over it) Reopen makes the next line open it anew.
// Flush waits until every line handed over is written; so does the
// destructor. A file whose last line was cut short gets a line end before
// the first line written to it. Threads may share it.
class LogFileAppender {
public:
    explicit LogFileAppender(std::string fileName);
    ~LogFileAppender();
    LogFileAppender(const LogFileAppender &) = delete;
    LogFileAppender &operator=(const LogFileAppender &) = delete;

    const std::string &FileName() const { return fileName_; }
    // Hands line over to be written.
    void Append(std::string_view line);
    void Flush();
    void Reopen();
    // Why the first line that was lost could not be written (the system's
    // words); empty while every line was written. Flush first to learn about
    // the lines handed over.
    std::string Error() const;

private:
    // Lines one after the other in one buffer: handing a line over
    // allocates nothing once the buffers have grown.
    struct Lines {
        std::string bytes;             // each line with its line end
        std::vector<std::size_t> ends; // where each line ends in bytes
    };
    void run();
    void writeTaken(Lines &lines);
    void writeLine(std::string_view line);
    void failWrite();
    void noteError(int code);

    const std::string fileName_;
    mutable std::mutex mutex_;
    std::condition_variable handed_, written_;
    Lines waiting_;
    bool writing_ = false;             // the writer holds lines taken from waiting_
    bool idle_ = false;                // the writer waits for a first line
    bool flush_ = false;
    bool reopen_ = false;
    bool stopping_ = false;
    int fd_ = -1; // the writer's alone
    std::string error_;
    std::thread writer_;
};

// Whether text holds a control character (below 0x20, or 0x7F).
bool HasControlCharacters(std::string_view text);
// Text as a log line or the window shows it: each control character written
// out ("\n", "\r", "\t", else "\x1b" and the like), so that a file name
// cannot start a forged line of its own or send commands to a terminal.
std::string EscapeControlCharacters(std::string_view text);

// Empties an existing file; a missing file stays missing. The empty file
// replaces the old one by rename, keeping its permission bits, so a failure
// leaves the old content whole. Returns false on any failure.
bool TruncateTextFile(const std::string &fileName);

} // namespace qv
