// The job editor's source and action lists: new, edit, duplicate, delete and
// move, each changing only the form's lists until the job is saved.
#include "engine/gui/JobForm.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTreeView>

namespace qv {

namespace {

TListViewLong *listOf(QTreeView *view)
{
    return TListViewLong::Get(view);
}

// The first selected row, or -1 when nothing is selected; with several rows selected, edit and
// duplicate act on the first one.
int selectedIndex(QTreeView *view)
{
    const std::vector<int> selected = listOf(view)->SelectedRows();
    return selected.empty() ? -1 : selected.front();
}

// EditFileSources splits this on ";;" and preselects entry 4, "Any file (*)", so the order of the
// entries matters.
const char *FileSourceFilter = "Image files (*.BMP *.JPG *.JPEG *.TIF *.TIFF *.PNG *.GIF);;Text files (*.TXT);;"
                               "Zip files (*.ZIP);;Executable files (*.EXE *.DLL);;Any file (*)";

} // namespace

// Reads each row's values back through items in model row order, which is the run order: sorted
// for sources, the user's order for actions.
std::vector<TStringList> TfrmJob::rowsOf(QTreeView *view, const TJobItems &items) const
{
    std::vector<TStringList> rows;
    TListViewModel *model = listOf(view)->Model();
    for (int row = 0; row < model->RowCount(); ++row)
        rows.push_back(items.ItemValues(*model->Row(row)));
    return rows;
}

std::vector<TStringList> TfrmJob::SourceRows() const
{
    return rowsOf(lsvSources, Sources);
}

std::vector<TStringList> TfrmJob::ActionRows() const
{
    return rowsOf(lsvActions, Actions);
}

// Rebuilds every row from its own values so the display columns match them, adds default constants
// for names the items use, re-sorts lists with a nonzero sort code, then refreshes the buttons.
void TfrmJob::itemsChanged(QTreeView *view, const TJobItems &items)
{
    TListViewLong *list = listOf(view);
    TListViewModel *model = list->Model();
    for (int row = 0; row < model->RowCount(); ++row)
        model->ReplaceRow(row, items.ItemRow(items.ItemValues(*model->Row(row))));
    CollectCustomConstants();
    // Actions are set up with sort code 0, so they keep the user's order; sources (code 2) are
    // re-sorted after each change.
    if (list->SortCode != 0)
        list->Sort();
    UpdateControlStates();
}

void TfrmJob::SourcesChanged()
{
    itemsChanged(lsvSources, Sources);
}

void TfrmJob::ActionsChanged()
{
    itemsChanged(lsvActions, Actions);
}

// The new row is held by pointer, not index, because itemsChanged may re-sort the list; it is
// found again by pointer so the right row gets selected.
void TfrmJob::putItem(QTreeView *view, const TJobItems &items, const TStringList &values, bool append, int index)
{
    TListViewModel *model = listOf(view)->Model();
    const TCachedItem *row = model->Row(FillListViewFromItems(items, view, values, append, index));
    ClearSaved(view);
    itemsChanged(view, items);
    SelectListItem(view, model->IndexOfRow(row), true, false, true);
}

bool TfrmJob::editItem(TItemKind kind, TStringList &values, int index, bool duplicate)
{
    const int type = XStrToInt(values.Values("Type"));
    // With an editor service set, that service decides; without one nothing is edited and false is
    // returned, so callers leave the list unchanged.
    if (services_.EditItem)
        return services_.EditItem(kind, type, this, values, index, duplicate);
    // A type no kind has opens nothing; a known one says why nothing opens.
    if (const std::string name = ItemTypeName(kind, type); !name.empty())
        ShowMessageDialog(TranslateFmt("The editor of the %kind% item is not available yet.", {{"kind", name}}),
                          TMessageKind::Information, ButtonOk);
    return false;
}

bool TfrmJob::EditSource(TStringList &values, int index, bool duplicate)
{
    // File sources skip the item editor: they are picked in a file dialog and may add several rows
    // at once.
    if (XStrToInt(values.Values("Type")) == int(TSourceType::File))
        return EditFileSources(values, index, duplicate);
    if (!editItem(TItemKind::Source, values, index, duplicate))
        return false;
    // New sources go to the end; the list's sort then places them.
    putItem(lsvSources, Sources, values, true, index);
    return true;
}

bool TfrmJob::EditAction(TStringList &values, int index, bool duplicate)
{
    if (!editItem(TItemKind::Action, values, index, duplicate))
        return false;
    // A new action runs right after the selected one.
    putItem(lsvActions, Actions, values, false, index);
    return true;
}

bool TfrmJob::EditFileSources(TStringList &values, int index, bool duplicate)
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setObjectName("dlgFileSource");
    dialog.setNameFilters(QString(FileSourceFilter).split(";;"));
    dialog.selectNameFilter(dialog.nameFilters().at(4));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A duplicate also arrives with index -1 but opens like an edit, with one file preset; only a
    // new source allows several files.
    const bool isNew = index == -1 && !duplicate;
    if (isNew) {
        dialog.setWindowTitle(QString::fromStdString(Translate("New file sources")));
        dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog.setWindowTitle(QString::fromStdString(Translate(duplicate ? "Duplicate" : "Edit") +
                                                     Translate(" file source")));
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Path ends in its separator, so the two join into a full name: Path "/data/in/" and
        // Filename "a.txt" give "/data/in/a.txt".
        const QString preset = QString::fromStdString(values.Values("Path") + values.Values("Filename"));
        dialog.setDirectory(QFileInfo(preset).absolutePath());
        dialog.selectFile(preset);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TCachedItem *first = nullptr;
    TListViewModel *model = listOf(lsvSources)->Model();
    for (const QString &file : dialog.selectedFiles()) {
        const QFileInfo info(file);
        // values is the caller's list reused for each file, so after the loop it holds the last
        // file's values.
        values.Clear();
        values.Add("Type=0");
        // The folder keeps its trailing separator, as every stored path does.
        values.Add("Path=" + info.absolutePath().toStdString() + "/");
        values.Add("Filename=" + info.fileName().toStdString());
        // Each file becomes its own appended row; the first is kept by pointer so it can still be
        // selected after SourcesChanged re-sorts.
        const TCachedItem *row = model->Row(FillListViewFromItems(Sources, lsvSources, values, true, index));
        if (!first)
            first = row;
    }
    ClearSaved(lsvSources);
    SourcesChanged();
    // first stays null only when the dialog returned no files; then no row is selected.
    if (first)
        SelectListItem(lsvSources, model->IndexOfRow(first), true, false, true);
    return true;
}

// Values holding only the type, with index -1 and duplicate false, mark a new item.
void TfrmJob::NewSource(int type)
{
    TStringList values;
    values.Add("Type=" + std::to_string(type));
    EditSource(values, -1, false);
}

void TfrmJob::NewAction(int type)
{
    TStringList values;
    values.Add("Type=" + std::to_string(type));
    EditAction(values, -1, false);
}

void TfrmJob::editSelected(QTreeView *view, const TJobItems &items, bool duplicate)
{
    const int index = selectedIndex(view);
    if (index < 0)
        return;
    TStringList values = items.ItemValues(*listOf(view)->GetRow(index));
    // Duplicating passes -1 so the edited copy becomes a new row and the selected one stays as it
    // was.
    const int at = duplicate ? -1 : index;
    if (view == lsvSources)
        EditSource(values, at, duplicate);
    else
        EditAction(values, at, duplicate);
}

void TfrmJob::btnEditSourceClick()
{
    editSelected(lsvSources, Sources, false);
}

void TfrmJob::btnDuplicateSourceClick()
{
    editSelected(lsvSources, Sources, true);
}

void TfrmJob::btnEditActionClick()
{
    editSelected(lsvActions, Actions, false);
}

void TfrmJob::btnDuplicateActionClick()
{
    editSelected(lsvActions, Actions, true);
}

void TfrmJob::deleteSelected(QTreeView *view, const TJobItems &items)
{
    TListViewLong *list = listOf(view);
    const size_t count = list->SelectedRows().size();
    if (count == 0)
        return;
    // The singular or plural name follows the selection count, with kAccusativeMarker appended
    // before it goes into the question.
    const std::string object =
        (count > 1 ? items.GetPluralName() : items.GetSingularName()) + std::string(kAccusativeMarker);
    const std::string question = TranslateFmt("Are you sure you want %action% the selected %object%?",
                                              {{"action", "to remove"}, {"object", object}});
    // Any answer but Yes, Cancel included, leaves the list as it is.
    if (ConfirmMessage(question, ButtonCancel) != ModalYes)
        return;
    // Only button states are refreshed afterwards: constants of the deleted items stay in the
    // grid, which only ever gains rows.
    list->DeleteSelected();
    ClearSaved(view);
    UpdateControlStates();
}

void TfrmJob::btnDeleteSourcesClick()
{
    deleteSelected(lsvSources, Sources);
}

void TfrmJob::btnDeleteActionsClick()
{
    deleteSelected(lsvActions, Actions);
}

// Only actions move; sources take their run order from the list's sort.
void TfrmJob::moveSelected(bool up)
{
    listOf(lsvActions)->MoveSelected(up);
    ClearSaved(lsvActions);
    UpdateControlStates();
}

void TfrmJob::btnMoveUpActionClick()
{
    moveSelected(true);
}

void TfrmJob::btnMoveDownActionClick()
{
    moveSelected(false);
}

} // namespace qv
