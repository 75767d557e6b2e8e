#pragma once

#include "framework/gui/XForm.h"

#include <string>

class QLabel;
class QLineEdit;

namespace qv {

// The account a scheduled job runs under. The user name is the current login,
// locked until the user double-clicks its label to name another user (whose
// crontab needs privileges). A password is asked for and confirmed, but cron
// needs none: it is never stored or passed on.
class TfrmCredentials : public TXForm {
    Q_OBJECT
public:
    // The help topic F1 opens.
    static constexpr int HelpContext = 35;

    explicit TfrmCredentials(QWidget *parent = nullptr);

    // Shows the dialog modally; false when cancelled. Otherwise username and
    // password are what the user entered.
    static bool AskCredentials(std::string &username, std::string &password, QWidget *owner = nullptr);

    void ValidateControlExtra(QWidget *control, int pass) override;

    QLabel *lblPleaseEnter;
    QLabel *lblUsername;
    QLineEdit *edtUsername;
    QLineEdit *edtPassword;
    QLineEdit *edtConfirmPassword;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fills in the current login and locks it; the focus goes to the first
    // field the user has to fill.
    void presetUsername();
};

} // namespace qv
