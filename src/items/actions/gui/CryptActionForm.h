#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace qv {

// The dialog of the encrypt and decrypt actions: the password, typed twice,
// and whether the ".qvx" extension is added or removed. The item's type
// decides the direction and the wording.
class TfrmCryptAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmCryptAction(QWidget *parent = nullptr);

    QGroupBox *gbxPassword;
    QLineEdit *_col_Password;
    // The confirmation is compared, never stored.
    QLineEdit *edtConfirmPassword;
    QCheckBox *_col_AutoExtension;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void ValidateControlExtra(QWidget *control, int pass) override;

private:
    bool encrypting() const { return TActionType(ItemType) == TActionType::Encrypt; }
};

} // namespace qv
