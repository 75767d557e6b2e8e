/*
 * Opens the file, creating it owner-only, and takes an exclusive flock without waiting; only a
 * held lock keeps its descriptor.
 */
#include "platform/RunLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

TRunLock::TRunLock(const std::filesystem::path &file)
{
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A refused lock leaves openError_ at 0.
        close(fd);
        return;
    }
    fd_ = fd;
}

TRunLock::~TRunLock()
{
    if (fd_ >= 0)
        close(fd_);
}

} // namespace qv
