/*
 * Builds the command line action's dialog and carries its two settings between the form, the
 * stored values and the worker thread. The constructor lays out the controls, and InitForm names
 * the thread class and marks the command as required. LoadFromValues and SaveToValues map the
 * controls to the keys Path and ExitCodeError. ConfigureThread reuses SaveToValues, so the worker
 * gets exactly what would be stored.
 */
#include "items/actions/gui/CommandLineActionForm.h"

#include "engine/CustomConstants.h"
#include "framework/gui/ControlExtension.h"
#include "items/actions/CommandLineAction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

TfrmCommandLineAction::TfrmCommandLineAction(QWidget *parent) : TActionForm(parent)
{
    auto *commandLabel = new QLabel("Command line", this);
    _col_CommandLine = new QLineEdit(this);
    _col_CommandLine->setObjectName("_col_CommandLine");
    commandLabel->setBuddy(_col_CommandLine);
    auto *hint = new QLabel("('%FILENAME%' gets substituted with actual filename)", this);
    hint->setObjectName("lblHint");
    // The file name is always one argument and never shell code: a shell
    // gets it as a positional parameter.
    auto *shellHint = new QLabel("For a shell command: sh -c '... \"$1\"' sh %FILENAME%", this);
    shellHint->setObjectName("lblShellHint");
    _col_ExitCodeError = new QCheckBox("Interpret nonzero command line exit code as error", this);
    _col_ExitCodeError->setObjectName("_col_ExitCodeError");

    // The texts keep their own height, so a taller window gives its room to
    // the filter group instead of pulling them apart from the edit.
    for (QLabel *text : {commandLabel, hint, shellHint})
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *column = new QVBoxLayout(this);
    column->addWidget(commandLabel);
    column->addWidget(_col_CommandLine);
    column->addWidget(hint);
    column->addWidget(shellHint);
    column->addWidget(_col_ExitCodeError);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 280);
}

void TfrmCommandLineAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TCommandLineActionThread>();
    ObjectName = "Command action";
    HelpContext = ItemType + 20;
    OfferFolderStructure = false;
    // The command line must not be left empty; it is the only required field of this form.
    TWinControlLong::Get(_col_CommandLine, true)->Required = true;
}

void TfrmCommandLineAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    // The command is kept under the key Path, not under a key of its own name.
    SetControlValue(_col_CommandLine, values.Values("Path"), true);
    // An item saved without ExitCodeError gets the default "1".
    SetControlValueDef(_col_ExitCodeError, values.Values("ExitCodeError"), true, "1");
}

void TfrmCommandLineAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Path", GetControlValue(_col_CommandLine));
    values.SetValue("ExitCodeError", GetControlValue(_col_ExitCodeError));
}

void TfrmCommandLineAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    // Only the command text can name constants; the exit-code box holds none.
    ExtractConstantNames(GetControlValue(_col_CommandLine), names, false);
}

void TfrmCommandLineAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    // The settings go through a fresh value list, so the thread sees the same keys and values that
    // SaveToValues stores. The cast holds only when the worker was made as a
    // TCommandLineActionThread, the type InitForm puts in ThreadClass.
    TStringList values;
    SaveToValues(values);
    static_cast<TCommandLineActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                          IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                          TCommandLineSettings::FromValues(values));
}

void TfrmCommandLineAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    // One string column, 150 wide, follows the base columns and shows the command that was run.
    columns.Add("CommandLine", TFieldType::String, "Command", 150);
}

} // namespace qv
