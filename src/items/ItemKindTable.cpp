/*
 * Fills the item kinds table that job runs use to build workers, pairing each source and action
 * type with WorkerMaker of one thread class. Several types are paired with the same class where
 * the worker itself tells them apart by the item's type, so adding a kind means adding its pairing
 * here.
 */
#include "items/ItemKindTable.h"

#include "items/actions/AttributeAction.h"
#include "items/actions/CMRAction.h"
#include "items/actions/CommandLineAction.h"
#include "items/actions/CryptAction.h"
#include "items/actions/DateAction.h"
#include "items/actions/DeleteAction.h"
#include "items/actions/EmailAction.h"
#include "items/actions/FtpAction.h"
#include "items/actions/TextAction.h"
#include "items/actions/UnzipAction.h"
#include "items/actions/ZipAction.h"
#include "items/sources/EmailSource.h"
#include "items/sources/FileSource.h"
#include "items/sources/FolderSource.h"
#include "items/sources/FtpSource.h"
#include "items/sources/HttpSource.h"

namespace qv {

void AddItemKinds(TItemKinds &kinds)
{
    kinds.AddSource(TSourceType::File, WorkerMaker<TFileSourceThread>());
    kinds.AddSource(TSourceType::Folder, WorkerMaker<TFolderSourceThread>());
    kinds.AddSource(TSourceType::Mail, WorkerMaker<TEmailSourceThread>());
    kinds.AddSource(TSourceType::Ftp, WorkerMaker<TFtpSourceThread>());
    kinds.AddSource(TSourceType::Http, WorkerMaker<THttpSourceThread>());
    // Copy, move and rename share one worker; the item's type tells them apart.
    for (TActionType type : {TActionType::Copy, TActionType::Move, TActionType::Rename})
        kinds.AddAction(type, WorkerMaker<TCMRActionThread>());
    kinds.AddAction(TActionType::Delete, WorkerMaker<TDeleteActionThread>());
    kinds.AddAction(TActionType::Attributes, WorkerMaker<TAttributeActionThread>());
    kinds.AddAction(TActionType::Dates, WorkerMaker<TDateActionThread>());
    kinds.AddAction(TActionType::Zip, WorkerMaker<TZipActionThread>());
    kinds.AddAction(TActionType::Unzip, WorkerMaker<TUnzipActionThread>());
    kinds.AddAction(TActionType::Command, WorkerMaker<TCommandLineActionThread>());
    kinds.AddAction(TActionType::TextReplace, WorkerMaker<TTextActionThread>());
    kinds.AddAction(TActionType::Email, WorkerMaker<TEmailActionThread>());
    // Ftp appears both as a source above and as an action here, each with its own worker class.
    kinds.AddAction(TActionType::Ftp, WorkerMaker<TFtpActionThread>());
    // Encrypt and decrypt share one worker too.
    for (TActionType type : {TActionType::Encrypt, TActionType::Decrypt})
        kinds.AddAction(type, WorkerMaker<TCryptActionThread>());
}

} // namespace qv
