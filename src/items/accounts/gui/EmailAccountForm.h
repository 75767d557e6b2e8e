#pragma once

#include "items/accounts/gui/AccountForm.h"

#include <string>

class QLineEdit;
class QRadioButton;

namespace qv {

// The edit dialog of an e-mail account: the incoming POP3 or IMAP4 server
// with its login, the outgoing SMTP server with its login and the sender.
// At least one server must be given; a user name is needed with an incoming
// server and a valid sender address with an outgoing one.
//
// Test logs in to the incoming server and sends a test message through the
// outgoing one, to a recipient asked for each time (the last answer is
// offered again while the dialog is open).
class TfrmEmailAccount : public TAccountForm {
    Q_OBJECT
public:
    static constexpr int HelpContext = 18;

    explicit TfrmEmailAccount(QWidget *owner = nullptr);

    void ValidateControlExtra(QWidget *control, int pass) override;
    void TestAccount() override;

    // The recipient last entered for a test; empty when none was.
    const std::string &Recipient() const { return recipient_; }

private:
    QLineEdit *incomingServer_;
    QLineEdit *incomingUsername_;
    QLineEdit *incomingPassword_;
    QRadioButton *pop3_;
    QRadioButton *imap4_;
    QLineEdit *outgoingServer_;
    QLineEdit *outgoingUsername_;
    QLineEdit *outgoingPassword_;
    QLineEdit *senderAddress_;
    QLineEdit *senderName_;
    std::string recipient_;
};

} // namespace qv
