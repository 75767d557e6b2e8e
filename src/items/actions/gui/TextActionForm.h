#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace qv {

// The dialog of the text replace action: what to find in each file, what to
// put in its place, and how the find text matches.
class TfrmTextAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmTextAction(QWidget *parent = nullptr);

    QGroupBox *gbxReplacement;
    QLineEdit *_col_Find;
    QLineEdit *_col_Replace;
    QCheckBox *_col_CaseSensitive;
    QRadioButton *_col_MatchType_val_1;
    QRadioButton *_col_MatchType_val_2;
    QRadioButton *_col_MatchType_val_3;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
};

} // namespace qv
