#pragma once

#include <filesystem>

namespace qv {

// A non-blocking, process-wide lock on a file (flock), created for its owner
// alone: held while the object lives, released by the system when the process dies, so a crashed run never
// leaves a stale lock behind.
class TRunLock {
public:
    explicit TRunLock(const std::filesystem::path &file);
    ~TRunLock();
    TRunLock(const TRunLock &) = delete;
    TRunLock &operator=(const TRunLock &) = delete;

    // False when another process (or another lock object) holds it, or the
    // file cannot be opened.
    bool Acquired() const { return fd_ >= 0; }
    // The errno of a file that could not be opened; 0 when it was (held
    // elsewhere or not).
    int OpenError() const { return openError_; }

private:
    int fd_ = -1;
    int openError_ = 0;
};

} // namespace qv
