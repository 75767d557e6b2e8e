#pragma once

#include <functional>
#include <string>

namespace qv {

// Failures that tests ask the file layer to report instead of calling the
// system, for paths a real machine rarely takes (a rename across file
// systems, a full disk during a copy, a file system without user extended
// attributes, a file another program holds while it is deleted, a full disk
// while new content is written, a file system that reports a failed write
// only when the file is closed). Per thread; production code never sets one.
// Sync also stands for a flush that waits for the written data.
enum class FileFault { Rename, CopyData, Sync, WriteAttributes, Delete, Write, Close, Count };

// Closes a new file's descriptor: the errno of a write that failed on its
// way to the disk (NFS reports it only here), 0 when none did.
int CloseNewFile(int fd);

// The errno injected for op on this thread, or 0.
int InjectedFileFault(FileFault op);

class ScopedFileFault {
public:
    ScopedFileFault(FileFault op, int error);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault &) = delete;
    ScopedFileFault &operator=(const ScopedFileFault &) = delete;

private:
    FileFault op_;
    int previous_;
};

// Work that a test runs in the middle of a copy, once the data is copied and
// before the copy is checked against its source (for a file rewritten in
// place: just before its new content takes its place): a source that changes
// while it is copied, without a race. It is given the source's path, so a
// test can choose the files it changes. Per thread; production code never
// sets one.
class ScopedCopyInterruption {
public:
    explicit ScopedCopyInterruption(std::function<void(const std::string &source)> work);
    ~ScopedCopyInterruption();
    ScopedCopyInterruption(const ScopedCopyInterruption &) = delete;
    ScopedCopyInterruption &operator=(const ScopedCopyInterruption &) = delete;

private:
    std::function<void(const std::string &)> previous_;
};

// Runs the interruption set on this thread, if any.
void RunCopyInterruption(const std::string &source);

// The faults and the interruption set on this thread, all together: work
// done on another thread on this one's behalf (a pool's task) runs with them.
struct FileFaultSet {
    int Errors[static_cast<int>(FileFault::Count)] = {};
    std::function<void(const std::string &)> Interruption;
};
FileFaultSet CurrentFileFaults();

// Sets faults on this thread for the life of the scope.
class ScopedFileFaults {
public:
    explicit ScopedFileFaults(const FileFaultSet &faults);
    ~ScopedFileFaults();
    ScopedFileFaults(const ScopedFileFaults &) = delete;
    ScopedFileFaults &operator=(const ScopedFileFaults &) = delete;

private:
    FileFaultSet previous_;
};

} // namespace qv
