#include "platform/FileFaults.h"

#include <utility>

namespace qv {

namespace {
thread_local int injected[static_cast<int>(FileFault::Count)] = {};
thread_local std::function<void()> copyInterruption;
} // namespace

int InjectedFileFault(FileFault op)
{
    return injected[static_cast<int>(op)];
}

ScopedFileFault::ScopedFileFault(FileFault op, int error) : op_(op), previous_(injected[static_cast<int>(op)])
{
    injected[static_cast<int>(op)] = error;
}

ScopedFileFault::~ScopedFileFault()
{
    injected[static_cast<int>(op_)] = previous_;
}

ScopedCopyInterruption::ScopedCopyInterruption(std::function<void()> work)
    : previous_(std::exchange(copyInterruption, std::move(work)))
{
}

ScopedCopyInterruption::~ScopedCopyInterruption()
{
    copyInterruption = std::move(previous_);
}

void RunCopyInterruption()
{
    if (copyInterruption)
        copyInterruption();
}

} // namespace qv
