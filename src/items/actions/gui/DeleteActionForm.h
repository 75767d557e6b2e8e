#pragma once

#include "engine/gui/ActionForm.h"
#include "items/actions/gui/RetryGroup.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace qv {

// The dialog of the delete action: the removal of the folders the deleted
// files leave empty, and the retries while a file is in use.
class TfrmDeleteAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmDeleteAction(QWidget *parent = nullptr);

    QGroupBox *gbxFolderRemoval;
    QCheckBox *_col_RemoveCurrent;
    QCheckBox *_col_RemoveParent;
    QCheckBox *_col_RemoveEmptySubfolders;
    QGroupBox *gbxRetry;
    QCheckBox *_col_Retry;
    QLineEdit *_col_RetryCount;
    QLineEdit *_col_RetryDelay;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;

private:
    TRetryGroup retry_;
};

} // namespace qv
