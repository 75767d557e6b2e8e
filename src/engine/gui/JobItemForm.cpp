/*
 * Implements the shared item editor dialog. runEdit loads an item's values list into the dialog,
 * shows it modally and writes the values back only when the user confirms. The Test button goes
 * through TestItem and runTest: the constants the dialog uses are confirmed against the defaults
 * in the job editor's _col_CustomConstants grid, ThreadClass makes the kind's worker, the subclass
 * configures it, and it runs under the progress window. showTestResults then lists the worker's
 * files. TSourceForm declares the standard file columns.
 */
#include "engine/gui/JobItemForm.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/FileFilterFields.h"
#include "engine/FileList.h"
#include "engine/JobItemThread.h"
#include "engine/JobRun.h"
#include "engine/gui/CustomConstantsForm.h"
#include "engine/gui/HelpPages.h"
#include "framework/gui/AdHocListForm.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/DesktopServices.h"
#include "framework/gui/ExecuteWithProgress.h"
#include "framework/gui/GuardedApplication.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace qv {

// Fields and Captions grow in step, so entry n of each describes the same column.
void TResultColumns::Add(const std::string &field, TFieldType type, const std::string &caption, int width)
{
    Fields.Add(field, type);
    Captions.Add(caption, width);
}

TJobItemForm::TJobItemForm(QWidget *parent) : TFormWithFileFilter(parent)
{
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    // F1 reads HelpContext when pressed, so a dialog may set it after construction.
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(HelpContext); });
}

QGroupBox *TJobItemForm::addFileFilterGroup(QWidget *parent)
{
    // MatchFolderAndFile is read once, here, so it must be set before the group is made.
    auto *group = new QGroupBox(MatchFolderAndFile ? "Folder and file filter" : "File filter", parent);
    group->setObjectName("gbxFileFilter");
    auto *summary = new QLabel(group);
    summary->setObjectName("lblFileFilter");
    summary->setWordWrap(true);
    auto *button = new QPushButton("...", group);
    button->setObjectName("btnFileFilter");
    auto *row = new QHBoxLayout(group);
    row->addWidget(summary, 1);
    row->addWidget(button);
    gbxFileFilter = group;
    lblFileFilter = summary;
    btnFileFilter = button;
    return group;
}

// Called by EditItem on a form made on the stack. The properties are set before InitForm and
// LoadFromValues so both can use them. SaveToValues runs only after the dialog is confirmed, so
// values are left untouched on cancel.
bool TJobItemForm::runEdit(QWidget *jobForm, TStringList &values, int index, int itemType, bool duplicate)
{
    Duplicate = duplicate;
    JobForm = jobForm;
    ItemType = itemType;
    InitForm();
    LoadFromValues(values);
    // The dialog edits an item of the job, not a stored object of its own:
    // any id makes it an existing one.
    if (index != -1)
        Id = "dummy";
    if (exec() == ModalCancel)
        return false;
    SaveToValues(values);
    return true;
}

void TJobItemForm::InitForm()
{
    // The button is kept so confirmConstants can title the constants dialog with its caption.
    testButton_ = AddButton("Test", false, [this] { TestItem(); });
}

void TJobItemForm::LoadFromValues(const TStringList &values)
{
    CopyFilterValues(values, FilterValues);
}

void TJobItemForm::SaveToValues(TStringList &values)
{
    CopyFilterValues(FilterValues, values);
}

void TJobItemForm::CollectUsedConstants(TStringList &names)
{
    // Collects only the constants the filter values use; kinds with more values add theirs by
    // overriding this.
    CollectConstantNames(FilterValues, nullptr, names, false, false);
}

bool TJobItemForm::HasExecutionMessages(const TFileList &files)
{
    // Returns at the first record with a non-empty ExecutionMessage and skips null records.
    for (int i = 0; i < files.Count(); ++i)
        if (const TFileRecord *record = files.Records(i); record && !record->Values("ExecutionMessage").empty())
            return true;
    return false;
}

void TSourceForm::DeclareResultColumns(TResultColumns &columns, bool)
{
    // The messages flag is ignored, so sources always get the same file columns.
    AddResultColumns(columns.Fields, columns.Captions, true, true, true);
}

void TJobItemForm::ViewResultFile(const TStringList &row)
{
    const std::string file = row.Values("FullFilename");
    // The file goes to the desktop as one argument, never through a shell.
    if (file.empty())
        return;
    DesktopServices().OpenFile(file, [file](const std::string &reason) {
        ShowErrorMessage(TranslateFmt("Error viewing file %file%: %reason%.",
                                      {DataParam("file", file), DataParam("reason", reason)}));
    });
}

TStringList TJobItemForm::jobConstantDefaults() const
{
    TStringList defaults;
    // JobForm becomes null once the job editor is gone. In that case, or when the editor has no
    // such child, the defaults come back empty.
    if (QWidget *grid = JobForm ? JobForm->findChild<QWidget *>("_col_CustomConstants") : nullptr)
        defaults.SetText(ReadControlValue(grid));
    return defaults;
}

void TJobItemForm::setJobConstantDefaults(const TStringList &defaults)
{
    if (QWidget *grid = JobForm ? JobForm->findChild<QWidget *>("_col_CustomConstants") : nullptr)
        WriteControlValue(grid, defaults.Text());
}

bool TJobItemForm::confirmConstants(TStringList &constants)
{
    CollectUsedConstants(constants);
    if (constants.Empty())
        return true;
    TStringList defaults = jobConstantDefaults();
    // Each used constant starts from the job's default before the user sees the dialog.
    FillConstantValues(constants, defaults);
    bool store = true;
    if (!TfrmCustomConstants::EditConstantValues(constants, store, true, testButton_->text().toStdString()))
        return false;
    if (store) {
        const std::string before = defaults.Text();
        StoreChangedValues(constants, defaults);
        // Writing the same values would still count as the user's change.
        if (defaults.Text() != before)
            setJobConstantDefaults(defaults);
    }
    return true;
}

void TJobItemForm::showTestResults(const TFileList &files)
{
    TListRows rows;
    TResultColumns columns;
    // The subclass chooses the columns, knowing whether any record carries an execution message.
    DeclareResultColumns(columns, HasExecutionMessages(files));
    rows.Fields = columns.Fields;
    rows.Captions = columns.Captions;
    for (int i = 0; i < files.Count(); ++i)
        if (const TFileRecord *record = files.Records(i))
            rows.Rows.push_back(*record);
    if (rows.Rows.empty()) {
        ShowMessageDialog(Translate("No matching files found"), TMessageKind::Information, ButtonOk);
        return;
    }
    // For example, 1 row gives "1 matching file" and 3 rows give "3 matching files"; only the noun
    // phrase is translated.
    const std::string caption = std::to_string(rows.Rows.size()) + Translate(" matching file") +
                                (rows.Rows.size() > 1 ? "s" : "");
    // A row holds its columns; its file (Folder and Name, unique in the
    // list) finds the whole record again.
    TRowCommand viewFile;
    if (OffersViewFile)
        viewFile = {"View file", [&files](const TStringList &row) {
                        // files is captured by reference, so this command relies on the worker's
                        // list still existing when it runs.
                        const TFileRecord *record = files.Find(row.Values("Folder"), row.Values("Name"));
                        // When Folder and Name find no record, the row itself is passed on.
                        ViewResultFile(record ? *record : row);
                    }};
    XSelectFromList(caption, rows, ResultImages, false, viewFile);
}

void TJobItemForm::TestItem()
{
    // Without a worker maker, or with invalid controls, the button does nothing.
    if (!ThreadClass || !TryValidateAll())
        return;
    RunShowingErrors([this] { runTest(); });
}

void TJobItemForm::runTest()
{
    TStringList constants;
    if (!confirmConstants(constants) || !PrepareTest())
        return;
    // The worker is owned here and destroyed when runTest returns, after its results are shown.
    std::unique_ptr<TJobItemThread> worker = ThreadClass(nullptr);
    worker->Init();
    worker->Standalone = true;
    // Init runs before any settings are applied. ConfigureThread then sets the worker up from the
    // dialog and the confirmed constants.
    ConfigureThread(*worker, constants);
    worker->Reporting.LevelPrefixes = &LevelNames();
    TProgressOptions options;
    options.Steps = StepCaptions;
    options.LevelPrefixes = &LevelNames();
    options.CloseOnSuccess = false;
    const std::string caption =
        Translate("Testing ") + QString::fromStdString(Translate(GetObjectName(true))).toLower().toStdString();
    // When the progress run returns false, no result list is shown.
    if (!XExecuteWithProgress(caption, *worker, options, this))
        return;
    static const TFileList noFiles;
    // A worker without a file list gets the empty static list, which leads to the "No matching
    // files found" box.
    showTestResults(worker->FileList ? *worker->FileList : noFiles);
}

} // namespace qv
