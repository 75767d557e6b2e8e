/*
 * Builds the dialog shared by the copy, move and rename actions. It holds a destination edit with
 * a browse button and a regular-expression box, three overwrite radio buttons, the retry group and
 * the file filter group. InitForm sets the title and object name from the action type and hides
 * the browse button for rename. The same type decides which result columns are declared and which
 * path pattern checks the destination. Values load and save under "Path", "PathRegex", "Overwrite"
 * and the retry keys, and ConfigureThread sets up the worker from a saved copy of them.
 */
#include "items/actions/gui/CMRActionForm.h"

#include "engine/CustomConstants.h"
#include "engine/PathPatterns.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/FolderDialog.h"
#include "framework/text/Translation.h"
#include "items/actions/CMRAction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QRadioButton *overwriteChoice(const char *caption, const char *name, QWidget *parent)
{
    auto *radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    return radio;
}



} // namespace

TfrmCMRAction::TfrmCMRAction(QWidget *parent) : TActionForm(parent)
{
    gbxDestination = new QGroupBox("Destination folder and filename", this);
    gbxDestination->setObjectName("gbxDestination");
    auto *destinationLabel = new QLabel("Destination", gbxDestination);
    _col_Destination = new QLineEdit(gbxDestination);
    _col_Destination->setObjectName("_col_Destination");
    _col_Destination->setMaxLength(256);
    destinationLabel->setBuddy(_col_Destination);
    btnDestination = new QPushButton("...", gbxDestination);
    btnDestination->setObjectName("btnDestination");
    _col_DestinationRegEx = new QCheckBox("Match as regular expression", gbxDestination);
    _col_DestinationRegEx->setObjectName("_col_DestinationRegEx");
    auto *destinationGrid = new QGridLayout(gbxDestination);
    destinationGrid->addWidget(destinationLabel, 0, 0);
    // Rename hides the button: the edit then reaches the group's right edge.
    destinationGrid->addWidget(_col_Destination, 0, 1);
    destinationGrid->addWidget(btnDestination, 0, 2);
    // The regular-expression box sits under the edit and spans the edit's and the button's
    // columns.
    destinationGrid->addWidget(_col_DestinationRegEx, 1, 1, 1, 2);
    // Only the edit's column takes extra width, so the label and button keep their size.
    destinationGrid->setColumnStretch(1, 1);

    gbxOverwrite = new QGroupBox("Overwrite destination", this);
    gbxOverwrite->setObjectName("gbxOverwrite");
    _col_Overwrite_val_1 = overwriteChoice("Always", "_col_Overwrite_val_1", gbxOverwrite);
    _col_Overwrite_val_2 = overwriteChoice("Only if not readonly", "_col_Overwrite_val_2", gbxOverwrite);
    _col_Overwrite_val_0 = overwriteChoice("Never", "_col_Overwrite_val_0", gbxOverwrite);
    auto *overwriteColumn = new QVBoxLayout(gbxOverwrite);
    overwriteColumn->addWidget(_col_Overwrite_val_1);
    overwriteColumn->addWidget(_col_Overwrite_val_2);
    overwriteColumn->addWidget(_col_Overwrite_val_0);

    // The group's widgets are also kept in the form's own members so the other code can reach them
    // directly.
    retry_ = AddRetryGroup(this);
    gbxRetry = retry_.Group;
    _col_Retry = retry_.Retry;
    _col_RetryCount = retry_.Count;
    _col_RetryDelay = retry_.Delay;

    // The overwrite and retry groups sit side by side between the destination and the filter.
    auto *options = new QHBoxLayout;
    options->addWidget(gbxOverwrite);
    options->addWidget(gbxRetry);
    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxDestination);
    column->addLayout(options);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 360);
    connect(btnDestination, &QPushButton::clicked, this, [this] { btnDestinationClick(); });
}

void TfrmCMRAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TCMRActionThread>();
    switch (actionType()) {
    case TActionType::Move:
        ObjectName = "Move action";
        gbxDestination->setTitle("Destination folder");
        break;
    case TActionType::Rename:
        ObjectName = "Rename action";
        gbxDestination->setTitle("Destination filename");
        btnDestination->hide();
        break;
    // Copy, and any type other than move or rename, takes the copy title.
    default:
        ObjectName = "Copy action";
        gbxDestination->setTitle("Destination folder and filename");
    }
    HelpContext = ItemType + 20;
    // An empty destination fails validation.
    TWinControlLong::Get(_col_Destination, true)->Required = true;
    // The retry rules are added after the base InitForm, with the same retry_ controls used for
    // loading and saving.
    AddRetryRules(retry_);
}

void TfrmCMRAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    SetControlValue(_col_Destination, values.Values("Path"), true);
    SetControlValueDef(_col_DestinationRegEx, values.Values("PathRegex"), true, "0");
    SetFieldValueDef("Overwrite", values.Values("Overwrite"), true, "1");
    LoadRetryValues(*this, retry_, values);
}

void TfrmCMRAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Path", GetControlValue(_col_Destination));
    values.SetValue("PathRegex", GetControlValue(_col_DestinationRegEx));
    values.SetValue("Overwrite", GetRadioValue("Overwrite"));
    SaveRetryValues(*this, retry_, values);
}

void TfrmCMRAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    // Constants named in the destination are collected along with the base class's.
    ExtractConstantNames(GetControlValue(_col_Destination), names, false);
}

void TfrmCMRAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    SaveToValues(values);
    // As in the other action forms, the worker gets the settings a save would store, with source
    // deletion off.
    static_cast<TCMRActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                  IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                  TCMRSettings::FromValues(values));
}

void TfrmCMRAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    // Rename declares only the name column and move only the folder column; copy declares both.
    if (actionType() != TActionType::Rename)
        columns.Add("DestinationFolder", TFieldType::String, "Destination folder", 160);
    if (actionType() != TActionType::Move)
        columns.Add("DestinationName", TFieldType::String, "Destination filename", 140);
}

void TfrmCMRAction::ValidateControl(QWidget *control, int pass)
{
    // Only in pass 1, and only for an enabled edit unless ValidateDisabled asks for disabled ones
    // too.
    if (control == _col_Destination && pass == 1 && (control->isEnabled() || ValidateDisabled)) {
        // A rename takes a file mask, the others a folder with a file mask.
        const TPathKind kind = actionType() == TActionType::Rename ? TPathKind::FileMask : TPathKind::FolderAndFileMask;
        // Set before the base validation, which runs below. When the text is a regular expression
        // the pattern is cleared, so the text is not held to the path pattern.
        TWinControlLong::Get(_col_Destination, true)->RegEx =
            _col_DestinationRegEx->isChecked() ? std::string() : PathPatternFor(kind, GetControlValue(_col_Destination));
    }
    TActionForm::ValidateControl(control, pass);
}

void TfrmCMRAction::btnDestinationClick()
{
    std::string folder;
    std::vector<bool> checked;
    // Starts from the current destination. On success the chosen folder replaces the whole edit
    // text, including any file name it held.
    if (BrowseForFolder(GetControlValue(_col_Destination), Translate("Destination"),
                        Translate("Please select a folder:"), this, folder, checked, {}))
        SetControlValue(_col_Destination, folder, false);
}

} // namespace qv
