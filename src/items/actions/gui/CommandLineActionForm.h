#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QLineEdit;

namespace qv {

// The dialog of the command line action: the command run for each file and
// whether a nonzero exit code counts as a failure.
class TfrmCommandLineAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmCommandLineAction(QWidget *parent = nullptr);

    QLineEdit *_col_CommandLine;
    QCheckBox *_col_ExitCodeError;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
};

} // namespace qv
