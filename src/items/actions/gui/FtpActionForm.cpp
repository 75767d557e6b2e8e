/*
 * Builds the FTP action's editor, with an account row and a remote folder text above the shared
 * file filter group. InitForm picks the worker type and its progress steps. LoadFromValues and
 * SaveToValues move the two fields to and from the stored keys Account and Path, after the base
 * form's own keys. ConfigureThread hands the same two texts, constants included, straight to the
 * upload worker.
 */
#include "items/actions/gui/FtpActionForm.h"

#include "engine/CustomConstants.h"
#include "engine/PathPatterns.h"
#include "framework/gui/ControlExtension.h"
#include "items/actions/FtpAction.h"
#include "items/gui/AccountChooser.h"
#include "items/gui/ItemControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TfrmFtpAction::TfrmFtpAction(QWidget *parent) : TActionForm(parent)
{
    auto *grid = new QGridLayout;
    // Row 0 holds the label, the account combo and its accounts button, so the folder text below
    // spans columns 1 and 2 to line up under both.
    AddAccountRow(grid, 0, "Ftp account", "_col_FtpAccount", "btnFtpAccounts", this, _col_FtpAccount,
                  btnFtpAccounts);
    auto *folderLabel = new QLabel("Remote folder", this);
    _col_RemoteFolder = NamedControl<QLineEdit>("_col_RemoteFolder", this);
    _col_RemoteFolder->setMaxLength(256);
    folderLabel->setBuddy(_col_RemoteFolder);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(_col_RemoteFolder, 1, 1, 1, 2);
    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    // The filter group takes the window's height, as in the other action
    // editors, so no empty band is left above the buttons.
    column->addWidget(addFileFilterGroup(this));
    resize(460, 200);
    // The chooser links the combo to the accounts button and is owned by this form through
    // accounts_.
    accounts_ = FtpAccountChooser(*this, _col_FtpAccount, btnFtpAccounts);
}

// The destructor is defined here rather than in the header because TAccountChooser is only
// forward-declared there, and std::unique_ptr needs the complete type where it is destroyed.
TfrmFtpAction::~TfrmFtpAction() = default;

void TfrmFtpAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TFtpActionThread>();
    ObjectName = "Ftp action";
    HelpContext = 31;
    SetProgressSteps({"Checking ftp account", "Connecting to ftp server", "Creating remote folder",
                      "Processing folders", "Processing files", "Disconnecting from ftp server"});
}

void TfrmFtpAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    SetControlValue(_col_FtpAccount, values.Values("Account"), true);
    SetControlValue(_col_RemoteFolder, values.Values("Path"), true);
}

void TfrmFtpAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Account", GetControlValue(_col_FtpAccount));
    values.SetValue("Path", GetControlValue(_col_RemoteFolder));
}

void TfrmFtpAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    ExtractConstantNames(GetControlValue(_col_FtpAccount), names, false);
    ExtractConstantNames(GetControlValue(_col_RemoteFolder), names, false);
}

void TfrmFtpAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    // The downcast holds only for a worker of the TFtpActionThread type that InitForm puts in
    // ThreadClass.
    static_cast<TFtpActionThread &>(worker).Setup(TestFolder, FilterValues, constants, ItemType, IncludeSubfolders,
                                                  KeepFolderStructure, KeepRootFolder,
                                                  GetControlValue(_col_FtpAccount), GetControlValue(_col_RemoteFolder));
}

void TfrmFtpAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    columns.Add("Account", TFieldType::String, "Account", 100);
    columns.Add("RemoteFolder", TFieldType::String, "Remote folder", 100);
}

void TfrmFtpAction::ValidateControl(QWidget *control, int pass)
{
    // On the first pass, for an enabled field or when disabled fields are validated too, the
    // pattern is rebuilt from the folder text as it is now, before the base check runs.
    if (control == _col_RemoteFolder && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_RemoteFolder, true)->RegEx = PathPatternFor(TPathKind::Folder, GetControlValue(_col_RemoteFolder));
    TActionForm::ValidateControl(control, pass);
}

} // namespace qv
