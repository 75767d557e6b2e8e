/*
 * Stores every log line in rows_ but reports only the first shown_ of them to views. Add appends
 * without telling anyone, and Flush announces the whole pending tail as one insertion, so views
 * react once per batch rather than once per line.
 */
#include "framework/gui/ProgressLogModel.h"

namespace qv {

namespace {

enum Column { ImageColumn = 0, TimeColumn = 1, TextColumn = 2, ColumnCount = 3 };

} // namespace

TProgressLogModel::TProgressLogModel(QObject *parent) : QAbstractTableModel(parent) {}

void TProgressLogModel::SetColumnCaptions(const QStringList &captions)
{
    captions_ = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TProgressLogModel::Add(TRow row)
{
    rows_.push_back(std::move(row));
}

bool TProgressLogModel::Flush()
{
    const int total = static_cast<int>(rows_.size());
    if (total == shown_)
        return false;
    // With 10 rows shown and 25 stored, rows 10 to 24 are announced. shown_ changes between begin
    // and end so that views counting rows afterwards see 25.
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = total;
    endInsertRows();
    return true;
}

int TProgressLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int TProgressLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProgressLogModel::data(const QModelIndex &index, int role) const
{
    // Rows added but not yet flushed stay invisible here, just as rowCount leaves them out.
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const TRow &row = rows_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (index.column() == TimeColumn)
            return QString::fromStdString(row.Time);
        if (index.column() == TextColumn)
            return QString::fromStdString(row.Text);
        return {};
    }
    // The default level -1, a level past the end of the image list, or no list at all gets no
    // image.
    if (role == Qt::DecorationRole && index.column() == ImageColumn && images_ && row.Level >= 0 &&
        row.Level < static_cast<int>(images_->size()))
        return (*images_)[row.Level];
    return {};
}

QVariant TProgressLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < captions_.size())
        return captions_[section];
    return {};
}

} // namespace qv
