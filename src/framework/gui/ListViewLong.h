#pragma once

#include "framework/gui/ControlExtension.h"

#include <QAbstractItemView>

class QTreeView;

namespace qv {

class TCachedItem;
class TListViewModel;

// Extension of a list view: a QTreeView over a TListViewModel that holds the
// rows (TCachedItem: id, column texts, extras). Creation gives the view such a
// model when it has none, without sorting of its own (the list sorts its rows
// itself, so ties keep a known order: the order in which a job runs its
// sources) and without tree decoration.
//
// Check states are kept by id in CheckedIds as state image indexes: 2
// unchecked (the default), 1 checked, 0 the third state of three-state lists.
// A row whose id has no entry shows DefaultStateIndex.
//
// Selection follows the row objects across sorts and moves.
class TListViewLong : public TSelectionControlLong {
    Q_OBJECT
public:
    explicit TListViewLong(QAbstractItemView *view);

    static TListViewLong *Get(QWidget *control, bool createIfMissing = false);
    QAbstractItemView *GetListView() const { return view_; }
    TListViewModel *Model() const { return model_; }

    // Shows check boxes (default state 2) or not; lists with check boxes track changes.
    void SetCheckBoxes(bool on);
    bool CheckBoxes() const;

    // The first row with that id; without ids, the first whose caption is id.
    int IndexOfId(const std::string &id) const override;

    // The state image index of a row, and setting it (the default state
    // removes the row's id from CheckedIds).
    int StateOf(const TCachedItem &row) const;
    void SetRowState(int row, int state);
    // The next state in the list's cycle: two-state 2, 1, 2; three-state 2, 0, 1, 2.
    void ToggleCheckState(int row);

    void ClearRows();
    // -1, 0 or 1 by SortCode: 0 equal, +-1 by id (text, case ignored),
    // +-(c + 2) by column c and then every other column, each compared as its
    // field type. A cell that is not a value of its type sorts as empty, first.
    int CompareRows(const TCachedItem &a, const TCachedItem &b, const TStringList &fields) const;
    void DeleteSelected();
    TCachedItem *GetRow(int index) const;
    int IndexOfRow(const TCachedItem &row) const;
    void MoveSelectedRows(bool up);
    void MoveSelected(bool up) { MoveSelectedRows(up); }
    // Sorts the rows by SortCode with the descriptor's field types (nothing
    // without a descriptor or with SortCode 0) and shows the sort arrow.
    void Sort();
    // A click on a column header: the sorted column flips direction, another
    // column sorts ascending, an unsorted list stays unsorted; then Sort and
    // the selected row is brought into view.
    void SortByColumn(int column);
    // Type-ahead: the first row from start whose text in the sorted column
    // (or the first) begins with text, case ignored; with wrap, rows before
    // start are searched next. -1 when none.
    int FindRow(const std::string &text, int start, bool wrap) const;
    // Whether a list state holds now.
    bool StateHolds(TListState state) const;
    std::vector<int> SelectedRows() const;

    // CaptionFromImage and CaptionTexts are the model's: it draws the captions.
    bool ThreeState = false;
    int DefaultStateIndex = -1;
    int FirstOrderNumber = 0;
    int OrderColumn = -1;
    int SortCode = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hookView();
    void userToggled(int row);

    QAbstractItemView *view_;
    TListViewModel *model_ = nullptr;
    bool deleting_ = false;
};

} // namespace qv
