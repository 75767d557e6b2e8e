#include "framework/files/LogFile.h"

#include "platform/FileError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A log tells what a user's jobs do to their files: for the user alone.
int openForAppending(const std::string &fileName)
{
    // Read as well: the last byte tells whether the last line was cut short.
    return ::open(fileName.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// What goes before the next line: a line end when the file's last line was
// cut short (a full disk, a killed run), so that the next line is not glued
// onto it.
std::string_view lineStart(int fd)
{
    struct stat st {};
    char last = '\n';
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        return "\r\n";
    return {};
}

} // namespace

bool HasControlCharacters(std::string_view text)
{
    // Eight bytes at a time: every log line is looked at.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t below20 = (word - ones * 0x20) & ~word;
        const std::uint64_t del = word ^ (ones * 0x7F);
        if (((below20 | ((del - ones) & ~del)) & highs) != 0)
            break; // one of these eight is: the loop below finds it
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F)
            return true;
    return false;
}

std::string EscapeControlCharacters(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            escaped += c;
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else
            escaped.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 15]);
    }
    return escaped;
}

bool AppendLineToFile(const std::string &fileName, const std::string &line)
{
    const int fd = openForAppending(fileName);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, std::string(lineStart(fd)) + line + "\r\n");
    const int writeError = errno;
    if (::close(fd) != 0)
        return false;
    errno = writeError; // a close that succeeds keeps the write's reason
    return written;
}

namespace {

// Lines handed over before the writer is woken: a wake costs more than a
// line. A quiet run's lines wait at most LineDelay.
constexpr std::size_t WakeLines = 64;
constexpr std::chrono::milliseconds LineDelay{20};

} // namespace

LogFileAppender::LogFileAppender(std::string fileName)
    : fileName_(std::move(fileName)), writer_([this] { run(); })
{
}

LogFileAppender::~LogFileAppender()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    handed_.notify_one();
    writer_.join();
    if (fd_ >= 0)
        ::close(fd_);
}

void LogFileAppender::Append(std::string_view line)
{
    const std::lock_guard lock(mutex_);
    waiting_.bytes.append(line).append("\r\n");
    waiting_.ends.push_back(waiting_.bytes.size());
    if ((idle_ && waiting_.ends.size() == 1) || waiting_.ends.size() == WakeLines)
        handed_.notify_one();
}

void LogFileAppender::Flush()
{
    std::unique_lock lock(mutex_);
    flush_ = true;
    handed_.notify_one();
    written_.wait(lock, [this] { return waiting_.ends.empty() && !writing_; });
}

void LogFileAppender::Reopen()
{
    std::unique_lock lock(mutex_);
    reopen_ = true; // after the lines before it
    handed_.notify_one();
    written_.wait(lock, [this] { return !reopen_; });
}

void LogFileAppender::run()
{
    Lines lines;
    std::unique_lock lock(mutex_);
    const auto urgent = [this] { return stopping_ || reopen_ || flush_; };
    for (;;) {
        if (waiting_.ends.empty() && !urgent()) {
            idle_ = true;
            handed_.wait(lock, [&] { return !waiting_.ends.empty() || urgent(); });
            idle_ = false;
        }
        // The first line wakes the writer, which then gathers more for a moment.
        handed_.wait_for(lock, LineDelay, [&] { return urgent() || waiting_.ends.size() >= WakeLines; });
        std::swap(lines, waiting_);
        writing_ = true;
        lock.unlock();
        writeTaken(lines);
        lock.lock();
        writing_ = false;
        if (waiting_.ends.empty()) {
            flush_ = false;
            if (reopen_) {
                if (fd_ >= 0)
                    ::close(fd_);
                fd_ = -1;
                reopen_ = false;
            }
        }
        written_.notify_all();
        if (stopping_ && waiting_.ends.empty())
            return;
    }
}

std::string LogFileAppender::Error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}

void LogFileAppender::writeTaken(Lines &lines)
{
    // A failed write loses its line; the run goes on.
    std::size_t start = 0;
    for (const std::size_t end : lines.ends) {
        writeLine(std::string_view(lines.bytes).substr(start, end - start));
        start = end;
    }
    lines.bytes.clear(); // the buffers keep their room for the next lines
    lines.ends.clear();
}

void LogFileAppender::writeLine(std::string_view line)
{
    if (fd_ < 0) {
        fd_ = openForAppending(fileName_);
        if (fd_ < 0) {
            noteError(errno);
            return;
        }
        if (!writeAll(fd_, lineStart(fd_)))
            return failWrite();
    }
    if (!writeAll(fd_, line))
        failWrite();
}

// The line may be cut short: the next one opens the file anew, which puts a
// line end after it first.
void LogFileAppender::failWrite()
{
    noteError(errno);
    ::close(fd_);
    fd_ = -1;
}

void LogFileAppender::noteError(int code)
{
    const std::lock_guard lock(mutex_);
    if (error_.empty())
        error_ = SystemErrorText(code);
}

bool TruncateTextFile(const std::string &fileName)
{
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    std::string temp = fileName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, st.st_mode & 07777) == 0 && ::close(fd) == 0 &&
                    ::rename(temp.c_str(), fileName.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace qv
