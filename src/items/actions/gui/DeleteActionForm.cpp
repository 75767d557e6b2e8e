/*
 * Builds the delete action's dialog: three folder removal options, the retry group and the file
 * filter. The constructor keeps the TRetryGroup it gets from AddRetryGroup and copies its four
 * controls into the public fields. InitForm, LoadFromValues and SaveToValues then pass that same
 * retry_ to AddRetryRules, LoadRetryValues and SaveRetryValues, so the constructor has to run
 * before them.
 */
#include "items/actions/gui/DeleteActionForm.h"

#include "framework/gui/ControlExtension.h"
#include "items/actions/DeleteAction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace qv {

namespace {

QCheckBox *checkBox(const char *caption, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}


} // namespace

TfrmDeleteAction::TfrmDeleteAction(QWidget *parent) : TActionForm(parent)
{
    gbxFolderRemoval = new QGroupBox("Folder removal", this);
    gbxFolderRemoval->setObjectName("gbxFolderRemoval");
    _col_RemoveCurrent = checkBox("Remove containing folder if empty", "_col_RemoveCurrent", gbxFolderRemoval);
    _col_RemoveParent = checkBox("Remove containing parent folders up to source file's root if empty",
                                 "_col_RemoveParent", gbxFolderRemoval);
    _col_RemoveEmptySubfolders =
        checkBox("Remove folders with empty subfolders", "_col_RemoveEmptySubfolders", gbxFolderRemoval);
    auto *removal = new QVBoxLayout(gbxFolderRemoval);
    removal->addWidget(_col_RemoveCurrent);
    removal->addWidget(_col_RemoveParent);
    removal->addWidget(_col_RemoveEmptySubfolders);

    // retry_ is kept for the rules and the value handling; the fields below only name its
    // controls.
    retry_ = AddRetryGroup(this);
    gbxRetry = retry_.Group;
    _col_Retry = retry_.Retry;
    _col_RetryCount = retry_.Count;
    _col_RetryDelay = retry_.Delay;

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxFolderRemoval);
    column->addWidget(gbxRetry);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 380);
}

void TfrmDeleteAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TDeleteActionThread>();
    ObjectName = "Delete action";
    HelpContext = ItemType + 20;
    OfferFolderStructure = false;
    // The files are gone after a test: there is nothing to view.
    OffersViewFile = false;
    // The parent and empty-subfolder options are made dependents of removing the containing
    // folder, under HasValueRule.
    TWinControlLong::Get(_col_RemoveCurrent, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_RemoveParent, _col_RemoveEmptySubfolders}, 1);
    AddRetryRules(retry_);
}

void TfrmDeleteAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    // Each removal option defaults to "0" when its key is missing.
    SetControlValueDef(_col_RemoveCurrent, values.Values("RemoveCurrent"), true, "0");
    SetControlValueDef(_col_RemoveParent, values.Values("RemoveParent"), true, "0");
    SetControlValueDef(_col_RemoveEmptySubfolders, values.Values("RemoveEmptySubfolders"), true, "0");
    // The retry values load after the form's own keys, from the same list.
    LoadRetryValues(*this, retry_, values);
}

void TfrmDeleteAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("RemoveCurrent", GetControlValue(_col_RemoveCurrent));
    values.SetValue("RemoveParent", GetControlValue(_col_RemoveParent));
    values.SetValue("RemoveEmptySubfolders", GetControlValue(_col_RemoveEmptySubfolders));
    SaveRetryValues(*this, retry_, values);
}

void TfrmDeleteAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    SaveToValues(values);
    // Built from the values SaveToValues stores, retry values included; the cast holds only for a
    // worker made as a TDeleteActionThread.
    static_cast<TDeleteActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                     IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                     TDeleteSettings::FromValues(values));
}

} // namespace qv
