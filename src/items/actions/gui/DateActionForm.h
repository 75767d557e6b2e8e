#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTimeEdit;

namespace qv {

// The dialog of the date action: which of a file's times to set, and to what:
// a fixed moment, a moment relative to now, or a shift of the file's own times.
class TfrmDateAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmDateAction(QWidget *parent = nullptr);

    QGroupBox *gbxDates;
    QCheckBox *_col_DateCreation;
    QCheckBox *_col_DateModification;
    QCheckBox *_col_DateAccess;
    QGroupBox *gbxDate;
    QRadioButton *_col_DateType_val_1;
    QDateEdit *_col_Date;
    QTimeEdit *_col_Time;
    QRadioButton *_col_DateType_val_2;
    QLineEdit *_col_Days;
    QLineEdit *_col_Hours;
    QComboBox *_col_Direction;
    QRadioButton *_col_DateType_val_3;
    QLineEdit *_col_ShiftDays;
    QLineEdit *_col_ShiftHours;
    QComboBox *_col_ShiftDirection;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    void ValidateControlExtra(QWidget *control, int pass) override;

private:
    // The stored value and its control, in the order of the table of values.
    std::vector<std::pair<const char *, QWidget *>> boundValues() const;
};

} // namespace qv
