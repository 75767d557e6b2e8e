#pragma once

#include "framework/gui/XForm.h"
#include "framework/values/FilterItem.h"

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace qv {

// The filter window of a kind: one row per visible filter item, a check box
// "cbxFilterActive<n>" with the item's caption and under it the edit
// "edtFilterValue<n>" for its value, enabled while the box is ticked (n is the
// item's index). Rows of the comparisons <, >, <= and >= are half wide, a "<"
// row beside the row before it; ">" and ">=" captions open with "[", "<"
// and "<=" captions close with "]". The "[All]" box in the bar ticks every
// row that has a value, or none. The items are edited in place when the
// user saves.
class TXFilterForm : public TXForm {
    Q_OBJECT
public:
    TXFilterForm(QWidget *parent, TObjectDescriptor *descriptor, TFilterItems &items);
    ~TXFilterForm() override;

    QCheckBox *AllOption() const { return all_; }

    void UpdateCaption() override;
    void LoadControls() override;
    void SaveObject() override;

private:
    struct TRow {
        int Item;
        QCheckBox *Active;
        QLineEdit *Value;
    };

    void addFilterRow(int number, const TFilterItem &item);
    void allClicked(bool on);
    // [All] shows ticked when some row is and no unticked row has a value.
    void showAllState();

    TFilterItems &items_;
    std::vector<TRow> rows_;
    QCheckBox *all_;
    int bottom_ = 0; // of the last edit
    int lastTop_ = 0;
};

} // namespace qv
