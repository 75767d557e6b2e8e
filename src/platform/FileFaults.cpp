/*
 * Holds, for each thread, an errno to report for each kind of file operation and an optional piece
 * of work to run in the middle of a copy. The scoped classes set these when constructed and put
 * back what they found when destroyed, so nested scopes must end in the reverse order of their
 * start. CurrentFileFaults takes both as one value, which another thread installs with
 * ScopedFileFaults.
 */
#include "platform/FileFaults.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <iterator>
#include <utility>

namespace qv {

namespace {
// Indexed by FileFault and sized by Count; 0 means no fault for that operation.
thread_local int injected[static_cast<int>(FileFault::Count)] = {};
thread_local std::function<void(const std::string &)> copyInterruption;
} // namespace

int InjectedFileFault(FileFault op)
{
    return injected[static_cast<int>(op)];
}

int CloseNewFile(int fd)
{
    const int injectedError = InjectedFileFault(FileFault::Close);
    // The descriptor is gone after an interrupted close too: nothing failed.
    const int error = close(fd) != 0 && errno != EINTR ? errno : 0;
    // The real close always runs, so the descriptor is released even when an injected error is
    // reported in place of its result.
    return injectedError ? injectedError : error;
}

ScopedFileFault::ScopedFileFault(FileFault op, int error) : op_(op), previous_(injected[static_cast<int>(op)])
{
    injected[static_cast<int>(op)] = error;
}

ScopedFileFault::~ScopedFileFault()
{
    injected[static_cast<int>(op_)] = previous_;
}

ScopedCopyInterruption::ScopedCopyInterruption(std::function<void(const std::string &)> work)
    : previous_(std::exchange(copyInterruption, std::move(work)))
{
}

ScopedCopyInterruption::~ScopedCopyInterruption()
{
    copyInterruption = std::move(previous_);
}

void RunCopyInterruption(const std::string &source)
{
    if (copyInterruption)
        copyInterruption(source);
}

FileFaultSet CurrentFileFaults()
{
    FileFaultSet faults;
    std::copy(std::begin(injected), std::end(injected), faults.Errors);
    faults.Interruption = copyInterruption;
    return faults;
}

ScopedFileFaults::ScopedFileFaults(const FileFaultSet &faults) : previous_(CurrentFileFaults())
{
    std::copy(std::begin(faults.Errors), std::end(faults.Errors), injected);
    copyInterruption = faults.Interruption;
}

ScopedFileFaults::~ScopedFileFaults()
{
    std::copy(std::begin(previous_.Errors), std::end(previous_.Errors), injected);
    copyInterruption = std::move(previous_.Interruption);
}

} // namespace qv
