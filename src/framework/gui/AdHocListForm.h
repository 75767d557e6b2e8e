#pragma once

#include "framework/gui/ListForm.h"
#include "framework/gui/ProgressImages.h"
#include "platform/StringList.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

namespace qv {

// A list window over rows the caller gives, with an optional command for the
// selected row.
class TXAdHocListForm : public TXListForm {
    Q_OBJECT
public:
    using TRowAction = std::function<void(const TStringList &row)>;

    TXAdHocListForm(QWidget *parent, TObjectDescriptor *descriptor, bool selectMode);

    // Runs the row action for the selected row, as "Name=Value" lines; nothing
    // without an action or a selection.
    virtual void RunRowAction();
    void UpdateControlStates() override;

    TRowAction RowAction;
    // The row command's button, when there is one.
    QPointer<QPushButton> RowActionButton;
};

// A command for the selected row of XSelectFromList: a button with Caption
// that runs Run.
struct TRowCommand {
    std::string Caption;
    TXAdHocListForm::TRowAction Run;
};

// What XSelectFromList shows: column captions (each with its width in pixels
// as object) over fields (each with its TFieldType as object), the rows as
// "Name=Value" lines, and the fields whose values form a row's id (none: a
// row's id is its position, counted from 0).
struct TListRows {
    TStringList Captions;
    TStringList Fields;
    TStringList KeyFields;
    std::vector<TStringList> Rows;
};

// Shows rows in a list window titled caption (shown as given). With images,
// a row's first field is the index of its image. In select mode the window
// has Select and Cancel and returns the chosen row's id; otherwise it has
// Close and returns "". A row command gets a button of its own, enabled
// while one row is selected, which is the default button unless selecting.
std::string XSelectFromList(const std::string &caption, const TListRows &rows, const TImageList *images,
                            bool selectMode, const TRowCommand &command = {});

} // namespace qv
