/*
 * Runs an attempt, then repeats it after a wait while it fails with a busy error, up to retryCount
 * more times.
 */
#include "items/actions/RetryIfBusy.h"

#include <cerrno>

namespace qv {

namespace {

bool inUse(int error)
{
    return error == EBUSY || error == ETXTBSY;
}

} // namespace

int RetryIfBusy(int retryCount, const std::function<int()> &attempt, const std::function<void()> &wait)
{
    int error = attempt();
    for (int retries = 0; inUse(error) && retries < retryCount; ++retries) {
        wait();
        error = attempt();
    }
    return error;
}

} // namespace qv
