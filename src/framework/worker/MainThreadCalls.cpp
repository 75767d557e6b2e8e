/*
 * Lets other threads run calls on the main thread and wait for them. RunOnMainThread queues a
 * pointer to a PendingCall on its own stack, posts a drain to the Qt event loop and sleeps until
 * done is set. runPendingCalls runs from that posted event or from ServeMainThreadCalls and takes
 * the calls one at a time, running each outside the lock.
 */
#include "framework/worker/MainThreadCalls.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace qv {

namespace {

struct PendingCall {
    const std::function<void()> &call;
    std::exception_ptr error;
    bool done = false;
};

std::mutex queueMutex;
std::condition_variable queueChanged;
std::deque<PendingCall *> pendingCalls;

void runPendingCalls()
{
    for (;;) {
        PendingCall *next = nullptr;
        {
            const std::lock_guard lock(queueMutex);
            if (pendingCalls.empty())
                return;
            next = pendingCalls.front();
            pendingCalls.pop_front();
        }
        try {
            next->call();
        } catch (...) {
            next->error = std::current_exception();
        }
        {
            const std::lock_guard lock(queueMutex);
            // done is set under the lock, so a waiter cannot check it and then miss the notify.
            next->done = true;
        }
        queueChanged.notify_all();
    }
}

} // namespace

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void RunOnMainThread(const std::function<void()> &call)
{
    if (OnMainThread()) {
        call();
        return;
    }
    PendingCall pending{call, nullptr, false};
    {
        const std::lock_guard lock(queueMutex);
        pendingCalls.push_back(&pending);
    }
    queueChanged.notify_all();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { runPendingCalls(); }, Qt::QueuedConnection);
    std::unique_lock lock(queueMutex);
    // The entry lives on this stack, so this wait must last until done; after that,
    // runPendingCalls no longer touches it.
    queueChanged.wait(lock, [&] { return pending.done; });
    if (pending.error)
        std::rethrow_exception(pending.error);
}

void ServeMainThreadCalls(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(queueMutex);
        queueChanged.wait_for(lock, timeout, [] { return !pendingCalls.empty(); });
    }
    runPendingCalls();
}

} // namespace qv
