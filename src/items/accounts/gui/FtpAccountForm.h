#pragma once

#include "items/accounts/gui/AccountForm.h"

class QCheckBox;
class QLineEdit;

namespace qv {

// The edit dialog of an FTP account: host (with an optional ":port"), user
// name, password and the transfer mode. Test connects, logs in, sends NOOP
// and disconnects.
class TfrmFtpAccount : public TAccountForm {
    Q_OBJECT
public:
    static constexpr int HelpContext = 19;

    explicit TfrmFtpAccount(QWidget *owner = nullptr);

    // PassiveMode as the runs read it: "True" and "False" are stored flags
    // too, and "False" must not show as ticked.
    void LoadControl(QWidget *component, const TStringList &source) override;
    void ValidateControlExtra(QWidget *control, int pass) override;
    void TestAccount() override;

private:
    QLineEdit *host_;
    QLineEdit *username_;
    QLineEdit *password_;
    QCheckBox *passiveMode_;
};

} // namespace qv
