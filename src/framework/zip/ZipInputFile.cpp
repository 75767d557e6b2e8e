/*
 * Reads archive bytes by position, from an open file or from memory. ZipInputFile opens a file or
 * takes over a descriptor, records its size and mode once with fstat, then serves every read with
 * pread, so reads need no shared file position. Its failures raise Exception with the file name
 * and the system's reason; ZipBytes raises the truncation error instead.
 */
#include "framework/zip/ZipInputFile.h"

#include "framework/zip/ZipErrors.h"
#include "platform/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

std::string ZipSource::Read(uint64_t offset, size_t count) const
{
    std::string bytes(count, '\0');
    ReadInto(bytes.data(), offset, count);
    return bytes;
}

ZipInputFile::ZipInputFile(const std::string &fileName)
    : fileName_(fileName), fd_(open(fileName.c_str(), O_RDONLY | O_CLOEXEC))
{
    if (fd_ < 0)
        Fail("Cannot open file");
    measure();
}

ZipInputFile::ZipInputFile(int fd, const std::string &fileName) : fileName_(fileName), fd_(fd)
{
    measure();
}

void ZipInputFile::measure()
{
    struct stat status {};
    // The comma expression sets errno to EISDIR for a folder, because a successful fstat leaves
    // errno without a reason for Fail to report.
    const bool readable = fstat(fd_, &status) == 0 && (!S_ISDIR(status.st_mode) || (errno = EISDIR, false));
    if (!readable) {
        const int error = errno;
        close(fd_); // the destructor does not run for a constructor that throws
        errno = error;
        Fail("Cannot open file");
    }
    size_ = static_cast<uint64_t>(status.st_size);
    mode_ = status.st_mode;
}

ZipInputFile::~ZipInputFile()
{
    if (fd_ >= 0)
        close(fd_);
}

void ZipInputFile::ReadInto(char *out, uint64_t offset, size_t count) const
{
    for (size_t done = 0; done < count;) {
        // The loop continues after a short read and retries when a signal interrupts the call,
        // until all count bytes are in.
        const ssize_t got = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            errno = EIO; // the file shrank while being read
        if (got <= 0)
            Fail("Cannot read file");
        done += static_cast<size_t>(got);
    }
}

void ZipInputFile::Fail(const char *what) const
{
    throw Exception(std::string(what) + " \"" + fileName_ + "\". " + std::strerror(errno));
}

void ZipBytes::ReadInto(char *out, uint64_t offset, size_t count) const
{
    // The bound is checked as count > size - offset, so a huge offset plus count cannot wrap
    // around.
    if (offset > bytes_.size() || count > bytes_.size() - offset)
        throw EZipFileError("The zip file is truncated or damaged.");
    std::memcpy(out, bytes_.data() + offset, count);
}

} // namespace qv
