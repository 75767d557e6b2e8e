#include "platform/FileFaults.h"

namespace qv {

namespace {
thread_local int injected[static_cast<int>(FileFault::Count)] = {};
}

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

} // namespace qv
