#include "items/RegisterItemWorkers.h"

#include "engine/ItemWorkerFactory.h"
#include "items/actions/CMRAction.h"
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
}

} // namespace qv
