/*
 * Builds the text replace action's editor, with a group holding the find and replace texts, a case
 * switch and three match choices, above the shared file filter group. Its values are stored under
 * keys that begin with Path, and the find text uses Path itself. ConfigureThread runs the values
 * through SaveToValues, so the worker's settings are read from exactly the list that would be
 * stored. The find text is required, while the replace text may be left empty.
 */
#include "items/actions/gui/TextActionForm.h"

#include "engine/CustomConstants.h"
#include "framework/gui/ControlExtension.h"
#include "items/actions/TextAction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QLineEdit *textEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(256);
    return edit;
}

QRadioButton *matchChoice(const char *caption, const char *name, QWidget *parent)
{
    auto *radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    return radio;
}

} // namespace

TfrmTextAction::TfrmTextAction(QWidget *parent) : TActionForm(parent)
{
    gbxReplacement = new QGroupBox("Text replacement", this);
    gbxReplacement->setObjectName("gbxReplacement");
    auto *findLabel = new QLabel("Text to find", gbxReplacement);
    _col_Find = textEdit("_col_Find", gbxReplacement);
    findLabel->setBuddy(_col_Find);
    auto *replaceLabel = new QLabel("Replace with", gbxReplacement);
    _col_Replace = textEdit("_col_Replace", gbxReplacement);
    replaceLabel->setBuddy(_col_Replace);
    _col_CaseSensitive = new QCheckBox("Case sensitive", gbxReplacement);
    _col_CaseSensitive->setObjectName("_col_CaseSensitive");
    // The three radios are read and written together as the one field MatchType by LoadFromValues
    // and SaveToValues, and their names end in 1 to 3.
    _col_MatchType_val_1 = matchChoice("Match as plain text", "_col_MatchType_val_1", gbxReplacement);
    _col_MatchType_val_2 =
        matchChoice("Match as text with wildcards ('*' and '?')", "_col_MatchType_val_2", gbxReplacement);
    _col_MatchType_val_3 = matchChoice("Match as regular expression", "_col_MatchType_val_3", gbxReplacement);
    auto *grid = new QGridLayout(gbxReplacement);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(_col_Find, 0, 1);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(_col_Replace, 1, 1);
    grid->addWidget(_col_CaseSensitive, 2, 1);
    grid->addWidget(_col_MatchType_val_1, 3, 1);
    grid->addWidget(_col_MatchType_val_2, 4, 1);
    grid->addWidget(_col_MatchType_val_3, 5, 1);
    // Only the edit column stretches, so the labels keep their width when the window widens.
    grid->setColumnStretch(1, 1);

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxReplacement);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 340);
}

void TfrmTextAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TTextActionThread>();
    ObjectName = "Text action";
    HelpContext = ItemType + 20;
    OfferFolderStructure = false;
    // The find text becomes required only once the base InitForm has run.
    TWinControlLong::Get(_col_Find, true)->Required = true;
}

void TfrmTextAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    // The stored keys differ from the control names: the find text is Path, the replace text is
    // PathReplace, and the switches are PathCaseSensitive and PathMatchType.
    SetControlValue(_col_Find, values.Values("Path"), true);
    SetControlValue(_col_Replace, values.Values("PathReplace"), true);
    SetControlValueDef(_col_CaseSensitive, values.Values("PathCaseSensitive"), true, "0");
    // With no stored keys, case sensitivity starts off and the match type takes the value 2, the
    // one whose radio is named _col_MatchType_val_2.
    SetFieldValueDef("MatchType", values.Values("PathMatchType"), true, "2");
}

void TfrmTextAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Path", GetControlValue(_col_Find));
    values.SetValue("PathReplace", GetControlValue(_col_Replace));
    values.SetValue("PathCaseSensitive", GetControlValue(_col_CaseSensitive));
    values.SetValue("PathMatchType", GetRadioValue("MatchType"));
}

void TfrmTextAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    ExtractConstantNames(GetControlValue(_col_Find), names, false);
    ExtractConstantNames(GetControlValue(_col_Replace), names, false);
}

void TfrmTextAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    // A fresh list receives only what this form and the base write. TTextSettings::FromValues
    // therefore reads the dialog's current state rather than any earlier stored values.
    TStringList values;
    SaveToValues(values);
    // The downcast holds only for a worker of the TTextActionThread type that InitForm puts in
    // ThreadClass.
    static_cast<TTextActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                   IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                   TTextSettings::FromValues(values));
}

void TfrmTextAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    // A per-file count of replacements, declared as an integer column after the base columns.
    columns.Add("Replacements", TFieldType::Integer, "Replacements", 110);
}

} // namespace qv
