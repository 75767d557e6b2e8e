/*
 * A process-wide table of worker makers keyed by item kind and type; registration and lookup share
 * one mutex, so they may run on different threads.
 */
#include "engine/ItemWorkerFactory.h"

#include "engine/JobItemThread.h"

#include <map>
#include <mutex>
#include <utility>

namespace qv {

namespace {

std::mutex &registryMutex()
{
    // The mutex and the table are function-local statics, built on first use, so registrations
    // that run during static initialisation find them ready.
    static std::mutex mutex;
    return mutex;
}

std::map<std::pair<TItemKind, int>, TItemWorkerMaker> &makers()
{
    static std::map<std::pair<TItemKind, int>, TItemWorkerMaker> table;
    return table;
}

} // namespace

void RegisterItemWorker(TItemKind kind, int type, TItemWorkerMaker maker)
{
    std::lock_guard lock(registryMutex());
    makers()[{kind, type}] = std::move(maker);
}

std::unique_ptr<TJobItemThread> CreateItemWorker(TItemKind kind, int type, TJobRun *job)
{
    TItemWorkerMaker maker;
    {
        std::lock_guard lock(registryMutex());
        const auto it = makers().find({kind, type});
        if (it == makers().end())
            return nullptr;
        // The maker is copied under the lock and called after it is released, so building a worker
        // never holds the table locked.
        maker = it->second;
    }
    return maker(job);
}

} // namespace qv
