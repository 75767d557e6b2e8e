#include "framework/files/LogFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

bool writeAll(int fd, const std::string &bytes)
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

int openForAppending(const std::string &fileName)
{
    return ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

} // namespace

bool HasControlCharacters(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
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
    const bool written = writeAll(fd, line + "\r\n");
    return ::close(fd) == 0 && written;
}

LogFileAppender::~LogFileAppender()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LogFileAppender::Append(const std::string &line)
{
    const std::lock_guard lock(mutex_);
    if (fd_ < 0)
        fd_ = openForAppending(fileName_);
    return fd_ >= 0 && writeAll(fd_, line + "\r\n");
}

void LogFileAppender::Reopen()
{
    const std::lock_guard lock(mutex_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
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
