#pragma once

#include "engine/ItemTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qv {

class TJobItemThread;
class TJobRun;

// Makes the worker of one item kind for a job run (job is nullptr for a test run).
using TItemWorkerMaker = std::function<std::unique_ptr<TJobItemThread>(TJobRun *job)>;

// One source or action kind as the program knows it.
struct TItemKindEntry {
    std::string Name; // as the run's log shows it
    TItemWorkerMaker MakeWorker;
};

// The table of the item kinds a program (or a test) knows. The kinds live above
// the engine, so the items library fills a table at start and the job run is
// handed it; a test fills its own with fakes. A stored type with no entry is an
// unsupported item, which the run skips.
class TItemKinds {
public:
    void AddSource(TSourceType type, TItemWorkerMaker maker) { add(TItemKind::Source, int(type), std::move(maker)); }
    void AddAction(TActionType type, TItemWorkerMaker maker) { add(TItemKind::Action, int(type), std::move(maker)); }

    // The kind stored as type in a list of kind; nullptr when there is none.
    const TItemKindEntry *Find(TItemKind kind, int type) const;

private:
    // A type number without a name is a programming error: it throws std::logic_error.
    void add(TItemKind kind, int type, TItemWorkerMaker maker);

    std::map<std::pair<TItemKind, int>, TItemKindEntry> entries_;
};

// The maker of a worker class constructed from its job run.
template <typename Worker> TItemWorkerMaker WorkerMaker()
{
    return [](TJobRun *job) -> std::unique_ptr<TJobItemThread> { return std::make_unique<Worker>(job); };
}

} // namespace qv
