/*
 * Serves owned TCachedItem rows to Qt item views as a flat table, with one column per caption.
 * Check states and search are not kept here: the list extension plugs them in through the StateOf,
 * ToggleRequested and FindRow callbacks, and data, setData and match fall back when a callback is
 * missing. Every row change is wrapped in the matching begin and end or layout signals, so views
 * and persistent indexes, the selection among them, follow their rows across reorders. With
 * CaptionFromImage, the first column's text is an image index that picks both the icon from Images
 * and the caption from CaptionTexts.
 */
#include "framework/gui/ListViewModel.h"

#include "framework/values/TypedValue.h"

#include <algorithm>

namespace qv {

namespace {

Qt::CheckState checkStateOf(int stateIndex)
{
    // 1 is checked and 0 partially checked; anything else, 2 or -1 among them, is unchecked.
    switch (stateIndex) {
    case 1:
        return Qt::Checked;
    case 0:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace

TListViewModel::TListViewModel(QObject *parent) : QAbstractTableModel(parent) {}

void TListViewModel::SetColumnCaptions(const QStringList &captions)
{
    // New texts for the same columns (a translation) keep the selection.
    if (captions.size() == captions_.size()) {
        captions_ = captions;
        if (!captions_.isEmpty())
            emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(captions_.size()) - 1);
        return;
    }
    // A change in the number of columns needs a reset, and a reset drops the selection.
    beginResetModel();
    captions_ = captions;
    endResetModel();
}

TCachedItem *TListViewModel::Row(int index) const
{
    if (index < 0 || index >= RowCount())
        return nullptr;
    // Out-of-range indexes give null, which callers use as their range check.
    return rows_[index].get();
}

int TListViewModel::IndexOfRow(const TCachedItem *row) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (rows_[i].get() == row)
            return i;
    return -1;
}

void TListViewModel::SetRows(std::vector<std::unique_ptr<TCachedItem>> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TListViewModel::AppendRow(std::unique_ptr<TCachedItem> row)
{
    beginInsertRows(QModelIndex(), RowCount(), RowCount());
    rows_.push_back(std::move(row));
    endInsertRows();
}

void TListViewModel::InsertRow(int index, std::unique_ptr<TCachedItem> row)
{
    // Out-of-range positions are clamped: -3 inserts at the top, and a too-large index appends.
    index = std::clamp(index, 0, RowCount());
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(rows_.begin() + index, std::move(row));
    endInsertRows();
}

void TListViewModel::ReplaceRow(int index, const TCachedItem &content)
{
    if (index < 0 || index >= RowCount())
        return;
    TCachedItem &row = *rows_[index];
    // The id is replaced only when SameId finds it different, so a row with the same id keeps its
    // own Id.
    if (!SameId(&row.Id, content.Id.Id))
        row.Id = content.Id;
    row.Texts = content.Texts;
    row.Extras = content.Extras;
    // The row object stays in place, so persistent indexes on it, the selection among them,
    // remain.
    emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
}

void TListViewModel::RemoveRows(int index, int count)
{
    // count is cut to the rows left from index. Example: with 10 rows, RemoveRows(8, 5) removes
    // rows 8 and 9.
    count = std::min(count, RowCount() - index);
    if (index < 0 || count <= 0)
        return;
    beginRemoveRows(QModelIndex(), index, index + count - 1);
    rows_.erase(rows_.begin() + index, rows_.begin() + index + count);
    endRemoveRows();
}

void TListViewModel::ClearRows()
{
    SetRows({});
}

void TListViewModel::Reorder(const std::vector<int> &newOrder)
{
    // newOrder[i] is the old row placed at i and must list every current row exactly once.
    // newPosition is its inverse, so each persistent index moves with its row. Example: newOrder
    // {2, 0, 1} gives newPosition {1, 2, 0}, so a selection on old row 0 ends up on row 1.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(newOrder.size());
    std::vector<std::unique_ptr<TCachedItem>> reordered(newOrder.size());
    for (size_t i = 0; i < newOrder.size(); ++i) {
        reordered[i] = std::move(rows_[newOrder[i]]);
        newPosition[newOrder[i]] = static_cast<int>(i);
    }
    rows_ = std::move(reordered);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &index : before)
        after << this->index(newPosition[index.row()], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TListViewModel::SwapRows(int a, int b, int keepColumn)
{
    if (a == b || !Row(a) || !Row(b))
        return;
    std::vector<int> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::swap(order[a], order[b]);
    // The two rows trade their keepColumn texts back, so that column stays with the position, not
    // the row; order numbers thus keep counting down the list. Short text lists are padded with
    // empty texts first.
    if (keepColumn >= 0) {
        TStringList &textsA = rows_[a]->Texts;
        TStringList &textsB = rows_[b]->Texts;
        while (textsA.Count() <= keepColumn)
            textsA.Add("");
        while (textsB.Count() <= keepColumn)
            textsB.Add("");
        const std::string keptA = textsA[keepColumn];
        textsA.SetStrings(keepColumn, textsB[keepColumn]);
        textsB.SetStrings(keepColumn, keptA);
    }
    Reorder(order);
}

std::string TListViewModel::CellText(int row, int column) const
{
    const TCachedItem *item = Row(row);
    return item ? CellText(*item, column) : std::string();
}

std::string TListViewModel::CellText(const TCachedItem &row, int column) const
{
    if (column < 0 || column >= row.Texts.Count())
        return {};
    // Columns other than the first, and the first when CaptionFromImage is off, show their stored
    // text.
    if (column != 0 || !CaptionFromImage)
        return row.Texts[column];
    const int image = ImageIndex(row);
    // Example: a first text of "1" with CaptionTexts {"Off", "On"} shows "On"; a text that is no
    // integer, or an index outside the list, shows an empty caption.
    return image >= 0 && image < static_cast<int>(CaptionTexts.size()) ? CaptionTexts[image] : std::string();
}

int TListViewModel::ImageIndex(const TCachedItem &row) const
{
    if (!CaptionFromImage || row.Texts.Empty())
        return -1;
    try {
        // A first text that XStrToInt cannot read means no image.
        return XStrToInt(row.Texts[0]);
    } catch (const std::exception &) {
        return -1;
    }
}

void TListViewModel::RefreshAll()
{
    if (RowCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

int TListViewModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children, since the model is flat.
    return parent.isValid() ? 0 : RowCount();
}

int TListViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

// Without a StateOf callback every check box shows state 2, unchecked; icons appear only in the
// first column and only for image indexes within Images.
QVariant TListViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !Row(index.row()))
        return {};
    // The tool tip holds the whole text of a cell too narrow for it.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QString::fromStdString(CellText(index.row(), index.column()));
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int image = ImageIndex(*Row(index.row()));
        return image >= 0 && image < static_cast<int>(Images.size()) ? QVariant(Images[image]) : QVariant();
    }
    if (role == Qt::CheckStateRole && CheckBoxes && index.column() == 0)
        return checkStateOf(StateOf ? StateOf(*Row(index.row())) : 2);
    return {};
}

bool TListViewModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    // The next state follows the list's own cycle, not the one Qt offers.
    if (role != Qt::CheckStateRole || !CheckBoxes || !Row(index.row()) || !ToggleRequested)
        return false;
    // The value Qt offers is ignored; the row's new state arrives through SetRowState's
    // dataChanged.
    ToggleRequested(index.row());
    return true;
}

QVariant TListViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return {};
}

Qt::ItemFlags TListViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (CheckBoxes && index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QModelIndexList TListViewModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                      Qt::MatchFlags flags) const
{
    // Only display-role searches, the kind an item view's keyboard search makes, use the list's
    // type-ahead; any other search takes Qt's default.
    if (!FindRow || role != Qt::DisplayRole)
        return QAbstractTableModel::match(start, role, value, hits, flags);
    // The value is the typed prefix. At most one hit is returned, always in column 0, whatever
    // hits asks for.
    const int row = FindRow(value.toString(), start.isValid() ? start.row() : 0, flags.testFlag(Qt::MatchWrap));
    if (row < 0)
        return {};
    return {index(row, 0)};
}

} // namespace qv
