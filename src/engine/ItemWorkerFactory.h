#pragma once

#include <functional>
#include <memory>

namespace qv {

class TJobItemThread;
class TJobRun;

enum class TItemKind { Source, Action };

// Makes the worker of one item kind for a job run (job is nullptr for a test run).
using TItemWorkerMaker = std::function<std::unique_ptr<TJobItemThread>(TJobRun *job)>;

// The worker kinds live above the engine, so they register themselves here at
// start (see RegisterItemWorkers of the items library); the job run only knows
// type numbers.
void RegisterItemWorker(TItemKind kind, int type, TItemWorkerMaker maker);
// The worker of an item type, or nullptr for a type without a worker.
std::unique_ptr<TJobItemThread> CreateItemWorker(TItemKind kind, int type, TJobRun *job);

} // namespace qv
