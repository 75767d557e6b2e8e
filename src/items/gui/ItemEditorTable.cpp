/*
 * Registers each item editor dialog with the job editor's table. Sources go in through AddSource
 * and actions through AddAction, each keyed by its type, with EditorMaker naming the form class to
 * build. Where one dialog serves several action types, the same form class is registered once per
 * type, and the item's type tells the dialog which behaviour applies.
 */
#include "items/gui/ItemEditorTable.h"

#include "items/actions/gui/AttributeActionForm.h"
#include "items/actions/gui/CMRActionForm.h"
#include "items/actions/gui/CommandLineActionForm.h"
#include "items/actions/gui/CryptActionForm.h"
#include "items/actions/gui/DateActionForm.h"
#include "items/actions/gui/DeleteActionForm.h"
#include "items/actions/gui/EmailActionForm.h"
#include "items/actions/gui/FtpActionForm.h"
#include "items/actions/gui/TextActionForm.h"
#include "items/actions/gui/UnzipActionForm.h"
#include "items/actions/gui/ZipActionForm.h"
#include "items/sources/gui/EmailSourceForm.h"
#include "items/sources/gui/FolderSourceForm.h"
#include "items/sources/gui/FtpSourceForm.h"
#include "items/sources/gui/HttpSourceForm.h"

namespace qv {

// The table is filled only here: a type with no line below gets no editor from this function.
void AddItemEditors(TItemEditors &editors)
{
    // The file source has no dialog: the job editor picks its files itself.
    editors.AddSource(TSourceType::Folder, EditorMaker<TfrmFolderSource>());
    // The e-mail, FTP and HTTP sources each have their own form class.
    editors.AddSource(TSourceType::Mail, EditorMaker<TfrmEmailSource>());
    editors.AddSource(TSourceType::Ftp, EditorMaker<TfrmFtpSource>());
    editors.AddSource(TSourceType::Http, EditorMaker<TfrmHttpSource>());
    // Copy, move and rename share one dialog; the item's type tells them apart.
    for (TActionType type : {TActionType::Copy, TActionType::Move, TActionType::Rename})
        editors.AddAction(type, EditorMaker<TfrmCMRAction>());
    editors.AddAction(TActionType::Delete, EditorMaker<TfrmDeleteAction>());
    editors.AddAction(TActionType::Attributes, EditorMaker<TfrmAttributeAction>());
    editors.AddAction(TActionType::Dates, EditorMaker<TfrmDateAction>());
    // TfrmZipAction, whose archive-name rule is ZipFilePattern.
    editors.AddAction(TActionType::Zip, EditorMaker<TfrmZipAction>());
    editors.AddAction(TActionType::Unzip, EditorMaker<TfrmUnzipAction>());
    editors.AddAction(TActionType::Command, EditorMaker<TfrmCommandLineAction>());
    editors.AddAction(TActionType::TextReplace, EditorMaker<TfrmTextAction>());
    // Encrypt and decrypt share one dialog; the item's type tells them apart.
    for (TActionType type : {TActionType::Encrypt, TActionType::Decrypt})
        editors.AddAction(type, EditorMaker<TfrmCryptAction>());
    editors.AddAction(TActionType::Email, EditorMaker<TfrmEmailAction>());
    editors.AddAction(TActionType::Ftp, EditorMaker<TfrmFtpAction>());
}

} // namespace qv
