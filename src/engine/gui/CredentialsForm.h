#pragma once

#include "framework/gui/XForm.h"

#include <string>

class QLabel;
class QLineEdit;

namespace qv {

// The account a scheduled job runs under. The user name is the current login,
// locked until the user double-clicks its label to name another user (whose
// crontab needs privileges). Cron runs a job as the table's owner, so no
// password is asked for.
class TfrmCredentials : public TXForm {
    Q_OBJECT
public:
    // The help topic F1 opens.
    static constexpr int HelpContext = 35;

    explicit TfrmCredentials(QWidget *parent = nullptr);

    // Shows the dialog modally; false when cancelled. Otherwise username is
    // the user the task is to run as.
    static bool AskCredentials(std::string &username, QWidget *owner = nullptr);

    QLabel *lblRunsAs;
    QLabel *lblUsername;
    QLineEdit *edtUsername;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fills in the current login and locks it; without one the focus goes to
    // the user name.
    void presetUsername();
};

} // namespace qv
