/*
 * Adds list behaviour to a Qt item view. It ties the view to a TListViewModel and hands the model
 * callbacks for check state, toggling and type-ahead. It forwards double clicks, selection
 * changes, header clicks and key presses to the control's events object. Rows are sorted here
 * rather than by Qt: an index vector is sorted by a fixed quicksort and passed to the model's
 * Reorder. Check states live in CheckedIds, keyed by row id, so they survive reorders, and clicks,
 * the space key and the model's setData all go through userToggled. SortCode 0 means unsorted, ±1
 * by id, ±(column + 2) by column, the sign giving the direction.
 */
#include "framework/gui/ListViewLong.h"

#include "framework/store/ObjectDescriptor.h"
#include "framework/text/StringUtils.h"
#include "framework/gui/ControlEvents.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ListViewModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>

#include <cstdlib>

namespace qv {

namespace {

// Compares two cells as values of their column's type. A cell that is no
// value of the type (an empty size or date among others) counts as empty and
// sorts first, so a sort never fails on what the list happens to hold.
int compareCells(const std::string &a, const std::string &b, TFieldType type)
{
    try {
        return CompareTypedValues(a, b, type);
    } catch (const std::exception &) {
    }
    // Reached only when the pair cannot be compared. Each side is then tested alone by comparing
    // it with itself. Example: a valid date against an empty cell gives 1, so the empty cell sorts
    // first, while two invalid cells tie at 0.
    const auto converts = [type](const std::string &text) {
        try {
            CompareTypedValues(text, text, type);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    const bool aIsValue = converts(a), bIsValue = converts(b);
    return aIsValue == bIsValue ? 0 : (aIsValue ? 1 : -1);
}

// Quicksort with the middle element as pivot and two indexes moving inwards:
// the order of equal rows is that of this algorithm, which stored lists rely on.
template <typename Compare> void quickSort(std::vector<int> &items, int left, int right, const Compare &compare)
{
    // The scans stop at the pivot element at the latest, so they stay within left..right without
    // bounds checks, provided compare is consistent.
    int i = 0;
    do {
        i = left;
        int j = right;
        const int pivot = items[(left + right) / 2];
        do {
            while (compare(items[i], pivot) < 0)
                ++i;
            while (compare(items[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j)
            quickSort(items, left, j, compare);
        // The right part, i..right, is handled by the next pass of the outer loop rather than by a
        // second recursive call.
        left = i;
    } while (i < right);
}

// Turns any comparison result into -1, 0 or 1; for example -7 gives -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

TListViewLong::TListViewLong(QAbstractItemView *view) : TSelectionControlLong(view), view_(view)
{
    // qobject_cast leaves model_ null when the view already has a model of another kind. The model
    // callbacks are then never set, and the methods that need the model return early or empty.
    model_ = qobject_cast<TListViewModel *>(view->model());
    if (!view->model()) {
        model_ = new TListViewModel(view);
        view->setModel(model_);
    }
    if (auto *tree = qobject_cast<QTreeView *>(view)) {
        tree->setRootIsDecorated(false);
        // Qt's own sorting stays off so that only Sort orders the rows. The header stays clickable
        // so that column clicks still reach ListViewColumnClick.
        tree->setSortingEnabled(false);
        tree->header()->setSectionsClickable(true);
    }
    if (model_) {
        // The model asks this extension for check states, toggles and type-ahead matches, so
        // CheckedIds and SortCode are kept in one place.
        model_->StateOf = [this](const TCachedItem &row) { return StateOf(row); };
        model_->ToggleRequested = [this](int row) { userToggled(row); };
        model_->FindRow = [this](const QString &text, int start, bool wrap) {
            return FindRow(text.toStdString(), start, wrap);
        };
    }
    view->installEventFilter(this);
    // Signals are connected only when an events object exists at construction.
    if (events())
        hookView();
}

void TListViewLong::hookView()
{
    QAbstractItemView *view = view_;
    connect(view, &QAbstractItemView::doubleClicked, this, [this, view] {
        if (TControlEvents *events = this->events())
            events->SelectionDblClick(view);
    });
    const auto changed = [this, view] {
        TControlEvents *events = this->events();
        // deleting_ silences the selection changes caused by each removal during DeleteSelected,
        // which sends a single notification of its own.
        if (events && !deleting_)
            events->ListViewChange(view);
    };
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, changed);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, changed);
    if (auto *tree = qobject_cast<QTreeView *>(view))
        connect(tree->header(), &QHeaderView::sectionClicked, this, [this, view](int column) {
            if (TControlEvents *events = this->events())
                events->ListViewColumnClick(view, column);
        });
}

TListViewLong *TListViewLong::Get(QWidget *control, bool createIfMissing)
{
    return GetAs<TListViewLong>(control, createIfMissing);
}

void TListViewLong::SetCheckBoxes(bool on)
{
    if (!model_)
        return;
    model_->CheckBoxes = on;
    TracksChanges = on;
    // With check boxes, a row that has no CheckedIds entry shows 2, unchecked; without check boxes
    // the default is -1.
    DefaultStateIndex = on ? 2 : -1;
    model_->RefreshAll();
}

bool TListViewLong::CheckBoxes() const
{
    return model_ && model_->CheckBoxes;
}

int TListViewLong::IndexOfId(const std::string &id) const
{
    // Without UsesIds the match is on the first column's text, which under CaptionFromImage is the
    // caption taken from the image index.
    for (int i = 0; model_ && i < model_->RowCount(); ++i)
        if (UsesIds ? SameId(&model_->Row(i)->Id, id) : model_->CellText(i, 0) == id)
            return i;
    return -1;
}

namespace {

// A plain case-sensitive scan, so ids that differ only in case are separate entries in CheckedIds.
int indexOfExact(const TStringList &list, const std::string &text)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == text)
            return i;
    return -1;
}

} // namespace

int TListViewLong::StateOf(const TCachedItem &row) const
{
    const int index = indexOfExact(CheckedIds, row.Id.Id);
    // An entry that carries no int object also falls back to DefaultStateIndex.
    const int *state = index < 0 ? nullptr : CheckedIds.ObjectAs<int>(index);
    return state ? *state : DefaultStateIndex;
}

void TListViewLong::SetRowState(int row, int state)
{
    const TCachedItem *item = GetRow(row);
    if (!item)
        return;
    const int index = indexOfExact(CheckedIds, item->Id.Id);
    // No entry is kept for the default state, so CheckedIds holds only the rows that differ from
    // it.
    if (state == DefaultStateIndex) {
        if (index >= 0)
            CheckedIds.Delete(index);
    } else if (index >= 0) {
        CheckedIds.SetObject(index, state);
    } else {
        CheckedIds.Add(item->Id.Id, state);
    }
    const QModelIndex cell = model_->index(row, 0);
    // Only the check-state role of the first cell is signalled, since that cell is the only one
    // with a check box.
    emit model_->dataChanged(cell, cell, {Qt::CheckStateRole});
}

void TListViewLong::ToggleCheckState(int row)
{
    const TCachedItem *item = GetRow(row);
    if (!item)
        return;
    const int current = StateOf(*item);
    // With DefaultStateIndex 2, state 2 goes to 0 in three-state lists and to 1 otherwise, 0 goes
    // to 1, and 1 goes to 2, which removes the entry. Any state at or above the default counts as
    // the default.
    const int next = current >= DefaultStateIndex ? (ThreeState ? 0 : 1) : current + 1;
    SetRowState(row, next);
}

void TListViewLong::userToggled(int row)
{
    ToggleCheckState(row);
    // Only user toggles raise ControlChange; calls to SetRowState from code stay silent.
    if (TControlEvents *events = this->events())
        events->ControlChange(view_);
}

void TListViewLong::ClearRows()
{
    if (model_)
        model_->ClearRows();
}

int TListViewLong::CompareRows(const TCachedItem &a, const TCachedItem &b, const TStringList &fields) const
{
    if (SortCode == 0)
        return 0;
    int result = 0;
    if (std::abs(SortCode) == 1) {
        result = sign(CompareTextAscii(a.Id.Id, b.Id.Id));
    } else {
        // Example: SortCode -4 sorts by column 2 descending, and ties are broken by columns 0, 1,
        // 3 and onwards in turn, each compared by its field type.
        const int sorted = std::abs(SortCode) - 2;
        const auto compareColumn = [&](int column) {
            return compareCells(model_->CellText(a, column), model_->CellText(b, column), FieldTypeOf(fields, column));
        };
        result = compareColumn(sorted);
        for (int column = 0; result == 0 && column < fields.Count(); ++column)
            if (column != sorted)
                result = compareColumn(column);
    }
    // The sign flips the whole result, the tie-breaking columns included, so a descending sort
    // also reverses the order of ties.
    return SortCode < 0 ? -result : result;
}

void TListViewLong::DeleteSelected()
{
    if (!model_)
        return;
    const std::vector<int> selected = SelectedRows();
    deleting_ = true;
    // From the end, one run of adjacent rows at a time.
    for (size_t end = selected.size(); end > 0;) {
        size_t begin = end - 1;
        // Removing from the end keeps the lower indexes valid. Example: with rows 2, 3, 4 and 7
        // selected, row 7 goes first, then rows 2 to 4 in one RemoveRows with count 3.
        while (begin > 0 && selected[begin - 1] == selected[begin] - 1)
            --begin;
        model_->RemoveRows(selected[begin], static_cast<int>(end - begin));
        end = begin;
    }
    // The selection is cleared while deleting_ still holds, so its signals are silenced too.
    view_->selectionModel()->clearSelection();
    deleting_ = false;
    // One notification, so that rules see the new state (an empty list too).
    if (TControlEvents *events = this->events())
        events->ListViewChange(view_);
}

TCachedItem *TListViewLong::GetRow(int index) const
{
    return model_ ? model_->Row(index) : nullptr;
}

int TListViewLong::IndexOfRow(const TCachedItem &row) const
{
    for (int i = 0; model_ && i < model_->RowCount(); ++i)
        if (model_->Row(i)->SameAs(row))
            return i;
    return -1;
}

void TListViewLong::MoveSelectedRows(bool up)
{
    MoveSelectedListItems(view_, OrderColumn, FirstOrderNumber, up);
}

void TListViewLong::Sort()
{
    const TObjectDescriptor *descriptor = GetDescriptor();
    if (SortCode == 0 || !descriptor || !model_)
        return;
    const TStringList &fields = descriptor->GetFields(TListControl::ListView);
    // order holds model row numbers; after sorting, order[i] is the row that moves to position i,
    // which is the form Reorder takes.
    std::vector<int> order(model_->RowCount());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // quickSort needs at least two items; with fewer, the identity order is passed on unchanged.
    if (order.size() > 1)
        quickSort(order, 0, static_cast<int>(order.size()) - 1,
                  [&](int a, int b) { return CompareRows(*model_->Row(a), *model_->Row(b), fields); });
    model_->Reorder(order);
    // The arrow marks column |SortCode| - 2 in the sort's direction; a sort by id shows no arrow.
    if (std::abs(SortCode) > 1)
        SetHeaderSortArrow(view_, std::abs(SortCode) - 2, sign(SortCode));
}

void TListViewLong::SortByColumn(int column)
{
    if (SortCode == 0)
        return;
    // Example: with SortCode 3 (column 1 ascending), a click on column 1 gives -3 (descending) and
    // a click on column 2 gives 4. With SortCode ±1, |SortCode| - 2 is -1 and matches no column,
    // so the clicked column sorts ascending.
    SortCode = std::abs(SortCode) - 2 == column ? -SortCode : column + 2;
    Sort();
    const std::vector<int> selected = SelectedRows();
    if (!selected.empty())
        view_->scrollTo(model_->index(selected.front(), 0));
}

int TListViewLong::FindRow(const std::string &text, int start, bool wrap) const
{
    if (!model_)
        return -1;
    // A sort by id searches the first column: SortCode 1 gives max(-1, 0) = 0.
    const int column = std::max(std::abs(SortCode) - 2, 0);
    const auto matches = [&](int row) { return CompareStartText(model_->CellText(row, column), text) == 0; };
    for (int row = std::max(start, 0); row < model_->RowCount(); ++row)
        if (matches(row))
            return row;
    // The second pass covers only the rows before start, so no row is checked twice.
    for (int row = 0; wrap && row < std::min(start, model_->RowCount()); ++row)
        if (matches(row))
            return row;
    return -1;
}

bool TListViewLong::StateHolds(TListState state) const
{
    const int rows = model_ ? model_->RowCount() : 0;
    const int selected = static_cast<int>(SelectedRows().size());
    // FirstSelected and LastSelected find rows by their number in OrderColumn, not by position.
    // Example: with FirstOrderNumber 1 and 5 rows, LastSelected checks the row numbered 5.
    const auto orderRowSelected = [&](int number) {
        const int row = FindListItem(view_, number, OrderColumn);
        return row >= 0 && view_->selectionModel()->isRowSelected(row, QModelIndex());
    };
    switch (state) {
    case HasItems:
        return rows > 0;
    case HasSelection:
        return selected >= 1;
    case OneSelected:
        return selected == 1;
    case SeveralSelected:
        return selected > 1;
    case FirstSelected:
        return orderRowSelected(FirstOrderNumber);
    case LastSelected:
        return orderRowSelected(rows - 1 + FirstOrderNumber);
    }
    return false;
}

std::vector<int> TListViewLong::SelectedRows() const
{
    std::vector<int> rows;
    if (!view_->selectionModel())
        return rows;
    for (const QModelIndex &index : view_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows comes in selection order; sorting makes adjacent runs possible in
    // DeleteSelected and puts the topmost row first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TListViewLong::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int current = view_->currentIndex().row();
        // Space with no modifiers toggles the current row through the same cycle as a click and is
        // consumed. Other keys go to ListViewKeyDown first, which may consume them.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && CheckBoxes() && current >= 0) {
            userToggled(current);
            return true;
        }
        TControlEvents *events = this->events();
        if (events && events->ListViewKeyDown(view_, key))
            return true;
    }
    return TSelectionControlLong::eventFilter(watched, event);
}

} // namespace qv
