#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace qv {

// Log files are opened and closed for every line so that other programs (the
// log viewer, a run started by cron) can read and append between lines.

// Appends Line and CR LF to the file, creating it when it does not exist. The
// line goes out in one write on a descriptor opened with O_APPEND, so lines of
// two processes never interleave. Returns false on any failure (the line is lost).
bool AppendLineToFile(const std::string &fileName, const std::string &line);

// A log file held open for a run: each line still goes out in one write on
// an O_APPEND descriptor, as by AppendLineToFile, so lines of two processes
// never interleave and a crash loses no line written, without an open and a
// close per line. The file is opened (and created) at the first line; after
// it was replaced (TruncateTextFile renames an empty file over it) Reopen
// makes the next line open it anew. Threads may share it.
class LogFileAppender {
public:
    explicit LogFileAppender(std::string fileName) : fileName_(std::move(fileName)) {}
    ~LogFileAppender();
    LogFileAppender(const LogFileAppender &) = delete;
    LogFileAppender &operator=(const LogFileAppender &) = delete;

    const std::string &FileName() const { return fileName_; }
    // As AppendLineToFile; a failed open is tried again at the next line.
    bool Append(const std::string &line);
    void Reopen();

private:
    const std::string fileName_;
    std::mutex mutex_;
    int fd_ = -1;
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
