#pragma once

#include <functional>

namespace qv {

// The retry rule of the actions that work on files other programs may hold:
// attempt runs once, and again after wait each time it failed because the
// file was in use (EBUSY or ETXTBSY), at most retryCount more times. Any
// other error ends it at once. attempt returns 0 or the errno of its
// failure; the result is that of the last attempt.
int RetryIfBusy(int retryCount, const std::function<int()> &attempt, const std::function<void()> &wait);

} // namespace qv
