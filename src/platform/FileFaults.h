#pragma once

namespace qv {

// Failures that tests ask the file layer to report instead of calling the
// system, for paths a real machine rarely takes (a rename across file
// systems, a full disk during a copy, a file system without user extended
// attributes, a file another program holds while it is deleted). Per thread;
// production code never sets one.
enum class FileFault { Rename, CopyData, Sync, WriteAttributes, Delete, Count };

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

} // namespace qv
