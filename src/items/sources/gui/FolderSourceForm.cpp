/*
 * Builds and runs the folder source's dialog: a path with a browse button and three folder
 * options, an exclusion group whose switch sits on its caption, and the base class's file filter
 * group. The Flags table ties each check box to its stored name and default, so LoadFromValues and
 * SaveToValues walk one list and stay in step. InitForm must run before the form can start work,
 * because it picks the thread class that ConfigureThread later casts to and registers the
 * dependent and required controls. ValidateControl refreshes the folder pattern just before
 * handing over to the base check.
 */
#include "items/sources/gui/FolderSourceForm.h"

#include "engine/CustomConstants.h"
#include "engine/PathPatterns.h"
#include "engine/gui/GroupCaptionButton.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/FolderDialog.h"
#include "framework/text/Translation.h"
#include "items/sources/FolderSource.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// The value names of the check boxes, in the order of the dialog.
struct Flag {
    // A pointer to member, so one constant table serves any form instance through this->*Box in
    // the load and save loops.
    QCheckBox *TfrmFolderSource::*Box;
    const char *Name;
    const char *Default;
};
// One entry here is all a new check box needs to be both loaded and saved. The stored name
// ExcludeFoldersRegex differs in case from the member name, and renaming it would leave values
// that are already saved unread.
constexpr Flag Flags[] = {
    {&TfrmFolderSource::_col_IncludeSubfolders, "IncludeSubfolders", "1"},
    {&TfrmFolderSource::_col_KeepFolderStructure, "KeepFolderStructure", "1"},
    {&TfrmFolderSource::_col_KeepRootFolder, "KeepRootFolder", "1"},
    {&TfrmFolderSource::_col_ExcludeFoldersEnabled, "ExcludeFoldersEnabled", "0"},
    {&TfrmFolderSource::_col_ExcludeFoldersCaseSensitive, "ExcludeFoldersCaseSensitive", "0"},
    {&TfrmFolderSource::_col_ExcludeFoldersRegEx, "ExcludeFoldersRegex", "0"},
};

// Used for the five boxes that carry a caption; each object name matches its member name.
QCheckBox *checkBox(const char *caption, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

TfrmFolderSource::TfrmFolderSource(QWidget *parent) : TSourceForm(parent)
{
    gbxFolder = new QGroupBox("Folder", this);
    gbxFolder->setObjectName("gbxFolder");
    auto *folderLabel = new QLabel("Path", gbxFolder);
    _col_Folder = new QLineEdit(gbxFolder);
    _col_Folder->setObjectName("_col_Folder");
    folderLabel->setBuddy(_col_Folder);
    btnFolder = new QPushButton("...", gbxFolder);
    btnFolder->setObjectName("btnFolder");
    _col_IncludeSubfolders = checkBox("Include subfolders", "_col_IncludeSubfolders", gbxFolder);
    _col_KeepFolderStructure = checkBox("Keep folder structure", "_col_KeepFolderStructure", gbxFolder);
    _col_KeepRootFolder = checkBox("Keep root folder", "_col_KeepRootFolder", gbxFolder);
    auto *folderGrid = new QGridLayout(gbxFolder);
    folderGrid->addWidget(folderLabel, 0, 0);
    folderGrid->addWidget(_col_Folder, 0, 1);
    folderGrid->addWidget(btnFolder, 0, 2);
    // Rows 1 to 3 span columns 1 and 2, so the boxes line up under the path field and reach under
    // the browse button.
    folderGrid->addWidget(_col_IncludeSubfolders, 1, 1, 1, 2);
    folderGrid->addWidget(_col_KeepFolderStructure, 2, 1, 1, 2);
    folderGrid->addWidget(_col_KeepRootFolder, 3, 1, 1, 2);

    gbxExcludeFolders = new QGroupBox("      Exclude folders", this);
    gbxExcludeFolders->setObjectName("gbxExcludeFolders");
    // Made without text or an object name; the name is given to PlaceOnGroupCaption instead.
    _col_ExcludeFoldersEnabled = new QCheckBox(gbxExcludeFolders);
    PlaceOnGroupCaption(gbxExcludeFolders, _col_ExcludeFoldersEnabled, "_col_ExcludeFoldersEnabled");
    auto *masksLabel = new QLabel("Folder masks, one a line", gbxExcludeFolders);
    _col_ExcludeFolders = new QPlainTextEdit(gbxExcludeFolders);
    _col_ExcludeFolders->setObjectName("_col_ExcludeFolders");
    // Tab moves focus out of the masks list rather than typing a tab into a mask.
    _col_ExcludeFolders->setTabChangesFocus(true);
    masksLabel->setBuddy(_col_ExcludeFolders);
    _col_ExcludeFoldersCaseSensitive =
        checkBox("Case sensitive", "_col_ExcludeFoldersCaseSensitive", gbxExcludeFolders);
    _col_ExcludeFoldersRegEx =
        checkBox("Match as regular expression", "_col_ExcludeFoldersRegEx", gbxExcludeFolders);
    auto *excludeColumn = new QVBoxLayout(gbxExcludeFolders);
    excludeColumn->addWidget(masksLabel);
    excludeColumn->addWidget(_col_ExcludeFolders);
    excludeColumn->addWidget(_col_ExcludeFoldersCaseSensitive);
    excludeColumn->addWidget(_col_ExcludeFoldersRegEx);

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxFolder);
    column->addWidget(gbxExcludeFolders);
    // The file filter group comes from the base class and goes last, below the two groups.
    column->addWidget(addFileFilterGroup(this));
    resize(460, 460);
    // With this as the context object, the connection ends when the form is destroyed.
    connect(btnFolder, &QPushButton::clicked, this, [this] { btnFolderClick(); });
}

void TfrmFolderSource::InitForm()
{
    TSourceForm::InitForm();
    // ConfigureThread casts its worker to TFolderSourceThread, and that cast holds only because
    // this maker is set here.
    ThreadClass = WorkerMaker<TFolderSourceThread>();
    UseAttributes = true;
    UseDate = true;
    MatchFolderAndFile = true;
    ObjectName = "Folder source";
    HelpContext = 14;
    ValidateDisabled = false;
    // Both the folder and the masks list are marked Required.
    TWinControlLong::Get(_col_Folder, true)->Required = true;
    TWinControlLong::Get(_col_KeepFolderStructure, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_KeepRootFolder}, 1);
    // The masks list and the case and regex boxes become dependents of the caption box, by the
    // same rule that ties Keep root folder to Keep folder structure.
    TWinControlLong::Get(_col_ExcludeFoldersEnabled, true)
        ->AddDependents(TWinControlLong::HasValueRule,
                        {_col_ExcludeFolders, _col_ExcludeFoldersCaseSensitive, _col_ExcludeFoldersRegEx}, 1);
    TWinControlLong::Get(_col_ExcludeFolders, true)->Required = true;
    // Three step names, in this order.
    SetProgressSteps({"Checking root folder", "Processing folders", "Processing files"});
}

void TfrmFolderSource::LoadFromValues(const TStringList &values)
{
    TSourceForm::LoadFromValues(values);
    // The folder is stored under the key Path.
    SetControlValue(_col_Folder, values.Values("Path"), true);
    SetControlValue(_col_ExcludeFolders, values.Values("ExcludeFolders"), true);
    // Each box's Default text is handed to SetControlValueDef along with its value. Save writes
    // every box back, so a saved list holds all six names.
    for (const Flag &flag : Flags)
        SetControlValueDef(this->*flag.Box, values.Values(flag.Name), true, flag.Default);
}

void TfrmFolderSource::SaveToValues(TStringList &values)
{
    TSourceForm::SaveToValues(values);
    values.SetValue("Path", GetControlValue(_col_Folder));
    values.SetValue("ExcludeFolders", GetControlValue(_col_ExcludeFolders));
    for (const Flag &flag : Flags)
        values.SetValue(flag.Name, GetControlValue(this->*flag.Box));
}

void TfrmFolderSource::CollectUsedConstants(TStringList &names)
{
    TSourceForm::CollectUsedConstants(names);
    // Only the two text controls can hold constant names, so the check boxes are not scanned.
    ExtractConstantNames(GetControlValue(_col_Folder), names, false);
    ExtractConstantNames(GetControlValue(_col_ExcludeFolders), names, false);
}

void TfrmFolderSource::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TFolderSourceOptions options;
    // Options are read straight from the controls, not from saved values. The masks go in even
    // when the exclude box is off, and ExcludeFoldersEnabled is carried alongside them.
    options.IncludeSubfolders = _col_IncludeSubfolders->isChecked();
    options.KeepFolderStructure = _col_KeepFolderStructure->isChecked();
    options.KeepRootFolder = _col_KeepRootFolder->isChecked();
    options.ExcludeFoldersEnabled = _col_ExcludeFoldersEnabled->isChecked();
    options.ExcludeFolders = GetControlValue(_col_ExcludeFolders);
    options.ExcludeFoldersCaseSensitive = _col_ExcludeFoldersCaseSensitive->isChecked();
    options.ExcludeFoldersRegex = _col_ExcludeFoldersRegEx->isChecked();
    // The fourth argument is false here; the FTP form passes its Delete box in this position.
    static_cast<TFolderSourceThread &>(worker).Setup(GetControlValue(_col_Folder), FilterValues, constants, false,
                                                     ItemType, options);
}

void TfrmFolderSource::ValidateControl(QWidget *control, int pass)
{
    // The pattern is rebuilt from the current text only on pass 1, only for the folder field, and
    // only when that field is enabled or ValidateDisabled is set. It is set before the base call
    // is made.
    if (control == _col_Folder && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_Folder, true)->RegEx = PathPatternFor(TPathKind::Folder, GetControlValue(_col_Folder));
    TSourceForm::ValidateControl(control, pass);
}

void TfrmFolderSource::btnFolderClick()
{
    std::string folder;
    std::vector<bool> checked;
    // The browser opens at the current path, and the field changes only when the browser returns
    // true with a non-empty folder.
    if (BrowseForFolder(GetControlValue(_col_Folder), Translate("Folder"), Translate("Please select a folder:"),
                        this, folder, checked, {}) &&
        !folder.empty())
        SetControlValue(_col_Folder, folder, false);
}

} // namespace qv
