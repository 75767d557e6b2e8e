/*
 * Registers worker makers with the worker factory under numeric type codes, sources and actions
 * counted separately. maker yields a function that builds a new worker of the given class for a
 * job run and hands it back as a unique_ptr, so each run gets its own worker; codes 0 to 2 of
 * actions share one class.
 */
#include "items/RegisterItemWorkers.h"

#include "engine/ItemWorkerFactory.h"
#include "items/actions/AttributeAction.h"
#include "items/actions/CMRAction.h"
#include "items/actions/DateAction.h"
#include "items/actions/DeleteAction.h"
#include "items/sources/FileSource.h"
#include "items/sources/FolderSource.h"

#include <memory>

namespace qv {

namespace {

template <typename Worker> TItemWorkerMaker maker()
{
    return [](TJobRun *job) -> std::unique_ptr<TJobItemThread> { return std::make_unique<Worker>(job); };
}

} // namespace

void RegisterItemWorkers()
{
    RegisterItemWorker(TItemKind::Source, 0, maker<TFileSourceThread>());
    RegisterItemWorker(TItemKind::Source, 1, maker<TFolderSourceThread>());
    // Copy, move and rename share one worker; the item's type tells them apart.
    for (int type : {0, 1, 2})
        RegisterItemWorker(TItemKind::Action, type, maker<TCMRActionThread>());
    RegisterItemWorker(TItemKind::Action, 3, maker<TDeleteActionThread>());
    RegisterItemWorker(TItemKind::Action, 4, maker<TAttributeActionThread>());
    RegisterItemWorker(TItemKind::Action, 5, maker<TDateActionThread>());
}

} // namespace qv
