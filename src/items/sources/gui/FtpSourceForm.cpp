/*
 * Builds and runs the FTP source's dialog: an account row, a remote folder with three folder
 * options, an exclusion group with its switch on the caption, a delete box, the download folder
 * row and the file filter group. The Flags table ties each of the seven check boxes to its stored
 * name and default, so loading and saving walk one list. ConfigureThread saves the form into a
 * fresh list and builds the worker's arguments from it, so the keys written in SaveToValues are
 * also what the thread receives. InitForm must run first, since it picks the thread class that
 * ConfigureThread casts to.
 */
#include "items/sources/gui/FtpSourceForm.h"

#include "engine/CustomConstants.h"
#include "engine/gui/GroupCaptionButton.h"
#include "engine/PathPatterns.h"
#include "framework/gui/ControlExtension.h"
#include "items/gui/AccountChooser.h"
#include "items/gui/ItemControls.h"
#include "items/sources/FtpSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// The value names of the check boxes, with their defaults.
struct Flag {
    // A pointer to member, read through this->*Box in the load and save loops.
    QCheckBox *TfrmFtpSource::*Box;
    const char *Name;
    const char *Default;
};
// The folder form's six entries plus DeleteSource. The stored name ExcludeFoldersRegex differs in
// case from the member, and renaming it would leave saved values unread.
constexpr Flag Flags[] = {
    {&TfrmFtpSource::_col_IncludeSubfolders, "IncludeSubfolders", "1"},
    {&TfrmFtpSource::_col_KeepFolderStructure, "KeepFolderStructure", "1"},
    {&TfrmFtpSource::_col_KeepRootFolder, "KeepRootFolder", "1"},
    {&TfrmFtpSource::_col_ExcludeFoldersEnabled, "ExcludeFoldersEnabled", "0"},
    {&TfrmFtpSource::_col_ExcludeFoldersCaseSensitive, "ExcludeFoldersCaseSensitive", "0"},
    {&TfrmFtpSource::_col_ExcludeFoldersRegEx, "ExcludeFoldersRegex", "0"},
    {&TfrmFtpSource::_col_DeleteSource, "DeleteSource", "0"},
};

} // namespace

TfrmFtpSource::TfrmFtpSource(QWidget *parent) : TDownloadSourceForm(parent)
{
    // Has no parent until it is added to the main column below; AddAccountRow fills its row 0 with
    // the account controls.
    auto *accountRow = new QGridLayout;
    AddAccountRow(accountRow, 0, "Ftp account", "_col_FtpAccount", "btnFtpAccounts", this, _col_FtpAccount,
                  btnFtpAccounts);

    gbxRemoteFolder = new QGroupBox("Remote folder", this);
    gbxRemoteFolder->setObjectName("gbxRemoteFolder");
    auto *folderLabel = new QLabel("Path", gbxRemoteFolder);
    _col_RemoteFolder = NamedControl<QLineEdit>("_col_RemoteFolder", gbxRemoteFolder);
    // The remote path is capped at 256 characters.
    _col_RemoteFolder->setMaxLength(256);
    folderLabel->setBuddy(_col_RemoteFolder);
    _col_IncludeSubfolders = NamedCheckBox("Include subfolders", "_col_IncludeSubfolders", gbxRemoteFolder);
    _col_KeepFolderStructure = NamedCheckBox("Keep folder structure", "_col_KeepFolderStructure", gbxRemoteFolder);
    _col_KeepRootFolder = NamedCheckBox("Keep root folder", "_col_KeepRootFolder", gbxRemoteFolder);
    auto *folderGrid = new QGridLayout(gbxRemoteFolder);
    folderGrid->addWidget(folderLabel, 0, 0);
    folderGrid->addWidget(_col_RemoteFolder, 0, 1);
    // There is no browse button, so unlike in the folder form the boxes take a single column.
    folderGrid->addWidget(_col_IncludeSubfolders, 1, 1);
    folderGrid->addWidget(_col_KeepFolderStructure, 2, 1);
    folderGrid->addWidget(_col_KeepRootFolder, 3, 1);

    gbxExcludeFolders = new QGroupBox("      Exclude remote folders", this);
    gbxExcludeFolders->setObjectName("gbxExcludeFolders");
    _col_ExcludeFoldersEnabled = new QCheckBox(gbxExcludeFolders);
    PlaceOnGroupCaption(gbxExcludeFolders, _col_ExcludeFoldersEnabled, "_col_ExcludeFoldersEnabled");
    auto *masksLabel = new QLabel("Folder masks, one a line", gbxExcludeFolders);
    _col_ExcludeFolders = NamedControl<QPlainTextEdit>("_col_ExcludeFolders", gbxExcludeFolders);
    // Tab leaves the masks list instead of typing a tab into a mask.
    _col_ExcludeFolders->setTabChangesFocus(true);
    _col_ExcludeFolders->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    masksLabel->setBuddy(_col_ExcludeFolders);
    _col_ExcludeFoldersCaseSensitive =
        NamedCheckBox("Case sensitive", "_col_ExcludeFoldersCaseSensitive", gbxExcludeFolders);
    _col_ExcludeFoldersRegEx =
        NamedCheckBox("Match as regular expression", "_col_ExcludeFoldersRegEx", gbxExcludeFolders);
    auto *excludeColumn = new QVBoxLayout(gbxExcludeFolders);
    excludeColumn->addWidget(masksLabel);
    excludeColumn->addWidget(_col_ExcludeFolders);
    excludeColumn->addWidget(_col_ExcludeFoldersCaseSensitive);
    excludeColumn->addWidget(_col_ExcludeFoldersRegEx);

    // Parented to the form itself, outside both groups. Its state is saved with the other flags
    // and is also passed to the worker on its own.
    _col_DeleteSource = NamedCheckBox("Delete matching files after processing", "_col_DeleteSource", this);
    auto *downloadRow = new QGridLayout;
    AddDownloadFolderRow(downloadRow, 0, *this);

    auto *column = new QVBoxLayout(this);
    column->addLayout(accountRow);
    column->addWidget(gbxRemoteFolder);
    column->addWidget(gbxExcludeFolders);
    column->addWidget(_col_DeleteSource);
    column->addLayout(downloadRow);
    column->addWidget(addFileFilterGroup(this));
    // Taller than the folder form's 460 by 460, to fit the account, delete and download rows.
    resize(460, 560);
    // Created last, once the combo box and button it is given exist. The destructor is defined in
    // this file so that unique_ptr can delete a type the header only declares.
    accounts_ = FtpAccountChooser(*this, _col_FtpAccount, btnFtpAccounts);
}

TfrmFtpSource::~TfrmFtpSource() = default;

void TfrmFtpSource::InitForm()
{
    TDownloadSourceForm::InitForm();
    ThreadClass = WorkerMaker<TFtpSourceThread>();
    // Unlike the folder form, attributes are off here, and the remote path is not marked Required.
    UseAttributes = false;
    UseDate = true;
    MatchFolderAndFile = true;
    ObjectName = "Ftp source";
    HelpContext = 16;
    ValidateDisabled = false;
    TWinControlLong::Get(_col_KeepFolderStructure, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_KeepRootFolder}, 1);
    TWinControlLong::Get(_col_ExcludeFoldersEnabled, true)
        ->AddDependents(TWinControlLong::HasValueRule,
                        {_col_ExcludeFolders, _col_ExcludeFoldersCaseSensitive, _col_ExcludeFoldersRegEx}, 1);
    TWinControlLong::Get(_col_ExcludeFolders, true)->Required = true;
    // Six step names, in this order.
    SetProgressSteps({"Checking ftp account", "Creating download folder", "Connecting to ftp server",
                      "Processing remote folders", "Processing remote files", "Disconnecting from ftp server"});
}

void TfrmFtpSource::LoadFromValues(const TStringList &values)
{
    TDownloadSourceForm::LoadFromValues(values);
    // The account is stored as Account and the remote folder as Path, the same key the folder form
    // uses for its local folder.
    SetControlValue(_col_FtpAccount, values.Values("Account"), true);
    SetControlValue(_col_RemoteFolder, values.Values("Path"), true);
    SetControlValue(_col_ExcludeFolders, values.Values("ExcludeFolders"), true);
    for (const Flag &flag : Flags)
        SetControlValueDef(this->*flag.Box, values.Values(flag.Name), true, flag.Default);
}

void TfrmFtpSource::SaveToValues(TStringList &values)
{
    TDownloadSourceForm::SaveToValues(values);
    values.SetValue("Account", GetControlValue(_col_FtpAccount));
    values.SetValue("Path", GetControlValue(_col_RemoteFolder));
    values.SetValue("ExcludeFolders", GetControlValue(_col_ExcludeFolders));
    for (const Flag &flag : Flags)
        values.SetValue(flag.Name, GetControlValue(this->*flag.Box));
}

void TfrmFtpSource::CollectUsedConstants(TStringList &names)
{
    TDownloadSourceForm::CollectUsedConstants(names);
    // Each element is cast to QWidget* because a braced list must hold a single type for the
    // range-for to deduce it.
    for (QWidget *control : {static_cast<QWidget *>(_col_FtpAccount), static_cast<QWidget *>(_col_RemoteFolder),
                             static_cast<QWidget *>(_col_ExcludeFolders)})
        ExtractConstantNames(GetControlValue(control), names, false);
}

void TfrmFtpSource::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    // Saving into a fresh list first means the worker gets the same text a save would write.
    // DeleteSource is taken from the box directly, although it is in the list too.
    TStringList values;
    SaveToValues(values);
    // The options come from the saved flags through TFolderSourceOptions::FromValues, whereas the
    // folder form fills the same type field by field.
    static_cast<TFtpSourceThread &>(worker).Setup(
        values.Values("DownloadFolder"), FilterValues, constants, _col_DeleteSource->isChecked(), ItemType,
        values.Values("Account"), values.Values("Path"), TFolderSourceOptions::FromValues(values));
}

void TfrmFtpSource::ValidateControl(QWidget *control, int pass)
{
    // As in the folder form, the path pattern is rebuilt only on pass 1, for an enabled field or
    // when ValidateDisabled is set, and it is rebuilt before the base call.
    if (control == _col_RemoteFolder && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_RemoteFolder, true)->RegEx = PathPatternFor(TPathKind::Folder, GetControlValue(_col_RemoteFolder));
    TDownloadSourceForm::ValidateControl(control, pass);
}

} // namespace qv
