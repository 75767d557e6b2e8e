#include "items/actions/gui/DeleteActionForm.h"

#include "engine/gui/GroupCaptionButton.h"
#include "framework/gui/ControlExtension.h"
#include "items/actions/DeleteAction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace {

QCheckBox *checkBox(const char *caption, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A retry edit: a whole number of at most four digits, needed while Retry is ticked.
QLineEdit *retryEdit(const char *name, QWidget *parent, QWidget *retry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(4);
    TWinControlLong *extension = TWinControlLong::Get(edit, true);
    extension->DataType = TFieldType::Integer;
    extension->Min = "0";
    extension->Max = "9999";
    extension->RequiredIf = retry;
    return edit;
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

    gbxRetry = new QGroupBox("      Retry if in use", this);
    gbxRetry->setObjectName("gbxRetry");
    _col_Retry = new QCheckBox(gbxRetry);
    PlaceOnGroupCaption(gbxRetry, _col_Retry, "_col_Retry");
    auto *countLabel = new QLabel("Retry attempts", gbxRetry);
    _col_RetryCount = retryEdit("_col_RetryCount", gbxRetry, _col_Retry);
    countLabel->setBuddy(_col_RetryCount);
    auto *delayLabel = new QLabel("Delay between retries", gbxRetry);
    _col_RetryDelay = retryEdit("_col_RetryDelay", gbxRetry, _col_Retry);
    delayLabel->setBuddy(_col_RetryDelay);
    auto *secondsLabel = new QLabel("seconds", gbxRetry);
    secondsLabel->setBuddy(_col_RetryDelay);
    auto *retryGrid = new QGridLayout(gbxRetry);
    retryGrid->addWidget(countLabel, 0, 0);
    retryGrid->addWidget(_col_RetryCount, 0, 1);
    retryGrid->addWidget(delayLabel, 1, 0);
    retryGrid->addWidget(_col_RetryDelay, 1, 1);
    retryGrid->addWidget(secondsLabel, 1, 2);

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
    TWinControlLong::Get(_col_RemoveCurrent, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_RemoveParent, _col_RemoveEmptySubfolders}, 1);
    TWinControlLong::Get(_col_Retry, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_RetryCount, _col_RetryDelay}, 1);
}

void TfrmDeleteAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    SetControlValueDef(_col_RemoveCurrent, values.Values("RemoveCurrent"), true, "0");
    SetControlValueDef(_col_RemoveParent, values.Values("RemoveParent"), true, "0");
    SetControlValueDef(_col_RemoveEmptySubfolders, values.Values("RemoveEmptySubfolders"), true, "0");
    SetControlValueDef(_col_Retry, values.Values("Retry"), true, "0");
    SetControlValueDef(_col_RetryCount, values.Values("RetryCount"), true, "3");
    SetControlValueDef(_col_RetryDelay, values.Values("RetryDelay"), true, "5");
}

void TfrmDeleteAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("RemoveCurrent", GetControlValue(_col_RemoveCurrent));
    values.SetValue("RemoveParent", GetControlValue(_col_RemoveParent));
    values.SetValue("RemoveEmptySubfolders", GetControlValue(_col_RemoveEmptySubfolders));
    values.SetValue("Retry", GetControlValue(_col_Retry));
    values.SetValue("RetryCount", GetControlValue(_col_RetryCount));
    values.SetValue("RetryDelay", GetControlValue(_col_RetryDelay));
}

void TfrmDeleteAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    SaveToValues(values);
    static_cast<TDeleteActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                     IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                     TDeleteSettings::FromValues(values));
}

} // namespace qv
