/*
 * Builds the zip action's editor, with a zip file path, a browse button and an append switch,
 * above the shared file filter group. The path is required, and on validation it is matched
 * against ZipFilePattern built from its current text. The browse button opens a save-style file
 * dialog, and the file chosen there replaces the path. ConfigureThread passes the append switch
 * and the path text straight to the worker, without a saved list.
 */
#include "items/actions/gui/ZipActionForm.h"

#include "engine/CustomConstants.h"
#include "framework/gui/ControlExtension.h"
#include "framework/text/Translation.h"
#include "items/actions/ZipAction.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

std::string ZipFilePattern(const std::string &text)
{
    return ContainsConstant(text) ? std::string() : "^[^\\x00-\\x1f*?]*[^\\x00-\\x1f*?/]$";
}

TfrmZipAction::TfrmZipAction(QWidget *parent) : TActionForm(parent)
{
    gbxZipFile = new QGroupBox("Zip file", this);
    gbxZipFile->setObjectName("gbxZipFile");
    auto *pathLabel = new QLabel("Path", gbxZipFile);
    _col_ZipFile = new QLineEdit(gbxZipFile);
    _col_ZipFile->setObjectName("_col_ZipFile");
    _col_ZipFile->setMaxLength(256);
    pathLabel->setBuddy(_col_ZipFile);
    btnZipFile = new QPushButton("...", gbxZipFile);
    btnZipFile->setObjectName("btnZipFile");
    _col_Append = new QCheckBox("Append to zip file if exists", gbxZipFile);
    _col_Append->setObjectName("_col_Append");
    auto *grid = new QGridLayout(gbxZipFile);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(_col_ZipFile, 0, 1);
    grid->addWidget(btnZipFile, 0, 2);
    // The append switch sits under the path and its button, spanning both columns.
    grid->addWidget(_col_Append, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxZipFile);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 260);
    connect(btnZipFile, &QPushButton::clicked, this, [this] { btnZipFileClick(); });
}

void TfrmZipAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TZipActionThread>();
    ObjectName = "Zip action";
    HelpContext = ItemType + 20;
    SetProgressSteps({"Processing folders", "Processing files", "Creating zip file"});
    TWinControlLong::Get(_col_ZipFile, true)->Required = true;
}

void TfrmZipAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    SetControlValue(_col_ZipFile, values.Values("Path"), true);
    SetControlValueDef(_col_Append, values.Values("Append"), true, "0");
}

void TfrmZipAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Path", GetControlValue(_col_ZipFile));
    values.SetValue("Append", GetControlValue(_col_Append));
}

void TfrmZipAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    ExtractConstantNames(GetControlValue(_col_ZipFile), names, false);
}

void TfrmZipAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    // The downcast holds only for a worker of the TZipActionThread type that InitForm puts in
    // ThreadClass. The append flag is read from the check box itself rather than from a saved
    // list.
    static_cast<TZipActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                  IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                  _col_Append->isChecked(), GetControlValue(_col_ZipFile));
}

void TfrmZipAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    columns.Add("ZipFile", TFieldType::String, "Zip file", 180);
}

void TfrmZipAction::ValidateControl(QWidget *control, int pass)
{
    // On the first pass, for an enabled field or when disabled fields are validated too, the
    // pattern is rebuilt from the path as it is now, before the base check runs.
    if (control == _col_ZipFile && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_ZipFile, true)->RegEx = ZipFilePattern(GetControlValue(_col_ZipFile));
    TActionForm::ValidateControl(control, pass);
}

void TfrmZipAction::btnZipFileClick()
{
    // The dialog starts in the folder of the current path and preselects its file name.
    const QFileInfo current(QString::fromStdString(GetControlValue(_col_ZipFile)));
    QFileDialog dialog(this, QString::fromStdString(Translate("Zip file")), current.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The action writes the archive, so the name need not exist yet; an existing
    // one may be chosen to append to, and nothing is replaced by choosing it.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    // In the translated any-file filter, '*.*' is replaced by '*', so names without an extension,
    // such as 'archive', are listed too.
    dialog.setNameFilters({QString::fromStdString(Translate("Zip files")) + " (*.zip *.ZIP)",
                           QString::fromStdString(Translate("Any file (*.*)")).replace("*.*", "*")});
    dialog.selectFile(current.fileName());
    // Only an accepted dialog with a selection changes the path, and the first selected file is
    // the one used.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetControlValue(_col_ZipFile, dialog.selectedFiles().first().toStdString(), false);
}

} // namespace qv
