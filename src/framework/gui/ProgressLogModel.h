#pragma once

#include "framework/gui/ProgressImages.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace qv {

// The log list of the progress window: one row per line (an image by level,
// the time, the text). A run may log hundreds of thousands of lines, so rows
// are plain values the view asks for only as far as it shows them, and lines
// arrive in batches: Add keeps them back until Flush announces them at once.
class TProgressLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TRow {
        int Level = -1;
        std::string Time;
        std::string Text;
    };

    explicit TProgressLogModel(QObject *parent = nullptr);

    // Column captions, already translated.
    void SetColumnCaptions(const QStringList &captions);
    // Row images by level; a level without an image shows none.
    void SetImages(const TImageList *images) { images_ = images; }

    void Add(TRow row);
    // Shows the rows added since the last Flush; true when there were any.
    bool Flush();
    int Count() const { return shown_; }
    const TRow &Row(int index) const { return rows_.at(index); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TRow> rows_;
    int shown_ = 0; // rows_ beyond this are not announced yet
    QStringList captions_;
    const TImageList *images_ = nullptr;
};

} // namespace qv
