#pragma once

#include "platform/StringList.h"

#include <QTableWidget>

namespace qv {

// An editor of "Name=Value" lines: one row per line, names and values both
// editable. Insert adds a row before the current one, Down on the last row
// appends one, Ctrl+Delete deletes the current row. changed() follows every
// edit, insertion and deletion.
class TValueListEditor : public QTableWidget {
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget *parent = nullptr);

    // The rows as "Name=Value" lines, in order (rows with an empty name too).
    TStringList Strings() const;
    void SetStrings(const TStringList &lines);
    int RowCount() const { return rowCount(); }
    std::string Name(int row) const;
    std::string Value(int row) const;
    void SetRow(int row, const std::string &name, const std::string &value);
    void InsertRow(int row);
    void DeleteRow(int row);

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace qv
