/*
 * Builds the unzip action's editor, with an extraction folder, a browse button and a
 * keep-structure switch, then an entry filter group, then the shared file filter group that picks
 * the archives. The entry filter is kept in ZipFilterValues and copied to and from the item's list
 * under the ZIP_ prefix. Its summary label is refreshed on each show and after each successful
 * edit. ConfigureThread builds the worker's settings from a freshly saved list, so what runs
 * matches what would be stored.
 */
#include "items/actions/gui/UnzipActionForm.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/PathPatterns.h"
#include "engine/gui/FileFilterForm.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/FolderDialog.h"
#include "framework/gui/GuardedApplication.h"
#include "framework/text/Translation.h"
#include "items/actions/UnzipAction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Prefix carried by every entry filter key, both in the stored list and in ZipFilterValues.
constexpr const char *EntryPrefix = "ZIP_";

} // namespace

TfrmUnzipAction::TfrmUnzipAction(QWidget *parent) : TActionForm(parent)
{
    gbxExtractionFolder = new QGroupBox("Extraction folder", this);
    gbxExtractionFolder->setObjectName("gbxExtractionFolder");
    auto *pathLabel = new QLabel("Path", gbxExtractionFolder);
    _col_ExtractionFolder = new QLineEdit(gbxExtractionFolder);
    _col_ExtractionFolder->setObjectName("_col_ExtractionFolder");
    pathLabel->setBuddy(_col_ExtractionFolder);
    btnExtractionFolder = new QPushButton("...", gbxExtractionFolder);
    btnExtractionFolder->setObjectName("btnExtractionFolder");
    _col_KeepFolderStructure = new QCheckBox("Keep folder structure", gbxExtractionFolder);
    _col_KeepFolderStructure->setObjectName("_col_KeepFolderStructure");
    auto *grid = new QGridLayout(gbxExtractionFolder);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(_col_ExtractionFolder, 0, 1);
    grid->addWidget(btnExtractionFolder, 0, 2);
    // The switch sits under the folder text and its button, spanning both columns.
    grid->addWidget(_col_KeepFolderStructure, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    gbxZipFilter = new QGroupBox("Zip folder and file filter", this);
    gbxZipFilter->setObjectName("gbxZipFilter");
    lblZipFilter = new QLabel(gbxZipFilter);
    lblZipFilter->setObjectName("lblZipFilter");
    lblZipFilter->setWordWrap(true);
    btnZipFilter = new QPushButton("...", gbxZipFilter);
    btnZipFilter->setObjectName("btnZipFilter");
    auto *filterRow = new QHBoxLayout(gbxZipFilter);
    // The summary takes the spare width and wraps its text, leaving the button at its own size.
    filterRow->addWidget(lblZipFilter, 1);
    filterRow->addWidget(btnZipFilter);

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxExtractionFolder);
    column->addWidget(gbxZipFilter);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 320);
    connect(btnExtractionFolder, &QPushButton::clicked, this, [this] { btnExtractionFolderClick(); });
    connect(btnZipFilter, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnZipFilterClick(); }); });
}

void TfrmUnzipAction::showEvent(QShowEvent *event)
{
    TActionForm::showEvent(event);
    // Redrawn on every show, after the base event, so the label matches ZipFilterValues as last
    // loaded or edited.
    ShowFilterSummary(ZipFilterValues, lblZipFilter, true, true, EntryPrefix);
}

void TfrmUnzipAction::btnZipFilterClick()
{
    // A cancelled edit leaves both the values and the summary as they were.
    if (!TfrmFileFilter::EditFilter(ZipFilterValues, true, true, true, EntryPrefix))
        return;
    ShowFilterSummary(ZipFilterValues, lblZipFilter, true, true, EntryPrefix);
    ClearSaved(btnZipFilter);
}

void TfrmUnzipAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TUnzipActionThread>();
    ObjectName = "Unzip action";
    HelpContext = ItemType + 20;
    // The base form's folder structure option is hidden, because this form has its own
    // keep-structure switch stored under KeepFolderStructure.
    OfferFolderStructure = false;
    TWinControlLong::Get(_col_ExtractionFolder, true)->Required = true;
}

void TfrmUnzipAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    SetControlValue(_col_ExtractionFolder, values.Values("Path"), true);
    // A list without the KeepFolderStructure key loads with the folder structure kept. The entry
    // filter keys are then copied across with their ZIP_ prefix.
    SetControlValueDef(_col_KeepFolderStructure, values.Values("KeepFolderStructure"), true, "1");
    CopyFilterValues(values, ZipFilterValues, EntryPrefix);
}

void TfrmUnzipAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Path", GetControlValue(_col_ExtractionFolder));
    values.SetValue("KeepFolderStructure", GetControlValue(_col_KeepFolderStructure));
    // The entry filter is written last, with its keys carrying the ZIP_ prefix.
    CopyFilterValues(ZipFilterValues, values, EntryPrefix);
}

void TfrmUnzipAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    ExtractConstantNames(GetControlValue(_col_ExtractionFolder), names, false);
    // Constants used in the entry filter count as used too, so a constant that appears only there
    // is still listed.
    CollectConstantNames(ZipFilterValues, nullptr, names, false, false);
}

void TfrmUnzipAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    SaveToValues(values);
    // The downcast holds only for a worker of the TUnzipActionThread type that InitForm puts in
    // ThreadClass.
    static_cast<TUnzipActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                    IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                    TUnzipSettings::FromValues(values));
}

void TfrmUnzipAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    columns.Add("Unzipped", TFieldType::String, "Unzipped", 100);
}

void TfrmUnzipAction::ValidateControl(QWidget *control, int pass)
{
    // On the first pass, for an enabled field or when disabled fields are validated too, the
    // pattern is rebuilt from the folder text as it is now, before the base check runs.
    if (control == _col_ExtractionFolder && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_ExtractionFolder, true)->RegEx =
            PathPatternFor(TPathKind::Folder, GetControlValue(_col_ExtractionFolder));
    TActionForm::ValidateControl(control, pass);
}

void TfrmUnzipAction::btnExtractionFolderClick()
{
    std::string folder;
    std::vector<bool> checked;
    // The browser opens at the current text. A folder is taken only if the dialog is accepted and
    // returns a non-empty path, so cancelling leaves the text unchanged.
    if (BrowseForFolder(GetControlValue(_col_ExtractionFolder), Translate("Extraction folder"),
                        Translate("Please select a folder:"), this, folder, checked, {}) &&
        !folder.empty())
        SetControlValue(_col_ExtractionFolder, folder, false);
}

} // namespace qv
