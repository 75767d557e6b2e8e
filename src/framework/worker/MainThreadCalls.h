#pragma once

#include <chrono>
#include <functional>

namespace qv {

// Whether this thread runs the windows. Without a QCoreApplication there is no
// event loop to hand calls to: every thread then counts as the main thread.
bool OnMainThread();

// Runs call on the main thread while this thread waits, rethrowing what it
// throws; on the main thread it runs at once. The Qt event loop runs such
// calls, and so does ServeMainThreadCalls.
void RunOnMainThread(const std::function<void()> &call);

// On the main thread: waits up to timeout for calls to arrive and runs them;
// for a main thread that blocks while a worker may be waiting for it.
void ServeMainThreadCalls(std::chrono::milliseconds timeout);

} // namespace qv
