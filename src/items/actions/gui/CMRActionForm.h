#pragma once

#include "engine/gui/ActionForm.h"
#include "items/actions/gui/RetryGroup.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace qv {

// The dialog of the copy, move and rename actions: the destination (stored as
// Path; a folder, a mask, or a replacement template), the overwrite rule and
// the retries while a file is in use.
class TfrmCMRAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmCMRAction(QWidget *parent = nullptr);

    QGroupBox *gbxDestination;
    QLineEdit *_col_Destination;
    QPushButton *btnDestination;
    QCheckBox *_col_DestinationRegEx;
    QGroupBox *gbxOverwrite;
    QRadioButton *_col_Overwrite_val_1;
    QRadioButton *_col_Overwrite_val_2;
    QRadioButton *_col_Overwrite_val_0;
    QGroupBox *gbxRetry;
    QCheckBox *_col_Retry;
    QLineEdit *_col_RetryCount;
    QLineEdit *_col_RetryDelay;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    void ValidateControl(QWidget *control, int pass) override;
    // The browse button: a folder for the destination text.
    virtual void btnDestinationClick();

private:
    TActionType actionType() const { return TActionType(ItemType); }
    TRetryGroup retry_;
};

} // namespace qv
