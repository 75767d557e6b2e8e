#pragma once

#include "framework/values/ValueObjects.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

// The rows of a list view: a table over in-memory TCachedItem rows that the
// view asks for only as far as it shows them. Column c of a row is its text c
// (empty when the row has fewer texts); with CaptionFromImage, column 0 shows
// the caption that the row's first text names by index.
//
// Reordering (sort, move) goes through Reorder, which carries persistent
// indexes along, so the view's selection and current row stay on the same row
// objects. The check state of a row is asked from a callback (state image
// index: 2 unchecked, 1 checked, 0 third state) and a user's change of it is
// handed to another, so the list's extension keeps the states by id.
class TListViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListViewModel(QObject *parent = nullptr);

    void SetColumnCaptions(const QStringList &captions);
    const QStringList &ColumnCaptions() const { return captions_; }

    // Rows, owned by the model.
    int RowCount() const { return static_cast<int>(rows_.size()); }
    TCachedItem *Row(int index) const;
    int IndexOfRow(const TCachedItem *row) const;
    void SetRows(std::vector<std::unique_ptr<TCachedItem>> rows);
    void AppendRow(std::unique_ptr<TCachedItem> row);
    // Puts row at index (at the end when index is beyond the rows).
    void InsertRow(int index, std::unique_ptr<TCachedItem> row);
    // Gives the row at index the id, texts and extras of content.
    void ReplaceRow(int index, const TCachedItem &content);
    void RemoveRow(int index) { RemoveRows(index, 1); }
    // Removes count rows from index on (those that exist).
    void RemoveRows(int index, int count);
    void ClearRows();
    // newOrder[i] is the old position of the row that goes to position i.
    void Reorder(const std::vector<int> &newOrder);
    // Exchanges the rows at a and b, except the text of keepColumn (-1: none),
    // which stays where it was.
    void SwapRows(int a, int b, int keepColumn);
    // The text a row shows in a column.
    std::string CellText(int row, int column) const;
    std::string CellText(const TCachedItem &row, int column) const;
    // The image index a CaptionFromImage row names; -1 for none.
    int ImageIndex(const TCachedItem &row) const;
    // Repaints every row (after a change of check states or captions).
    void RefreshAll();

    // With CaptionFromImage, a row's first text is an image index: column 0
    // shows Images at that index and the caption CaptionTexts names there
    // (empty outside them).
    bool CaptionFromImage = false;
    std::vector<std::string> CaptionTexts;
    std::vector<QIcon> Images;
    // Whether rows show a check box, and the hooks to the states.
    bool CheckBoxes = false;
    std::function<int(const TCachedItem &)> StateOf;
    std::function<void(int row)> ToggleRequested;
    // Type-ahead search: the row found for text from start, or -1.
    std::function<int(const QString &text, int start, bool wrap)> FindRow;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override;

private:
    std::vector<std::unique_ptr<TCachedItem>> rows_;
    QStringList captions_;
};

} // namespace qv
