/*
 * Builds the e-mail account dialog as two groups, incoming and outgoing, below the base form's
 * Name row, and adds the checks across its fields. ValidateControlExtra runs the base checks
 * first. In pass 1 it checks each server text against its protocol's default port and checks the
 * server type choice; in pass 2 it requires at least one server. TestAccount validates everything,
 * asks for a recipient only when an outgoing server is filled, and copies the edits into a test
 * thread that RunTest runs.
 */
#include "items/accounts/gui/EmailAccountForm.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/InputQuery.h"
#include "framework/text/Translation.h"
#include "items/accounts/EmailAccount.h"
#include "items/accounts/TestEmailAccountThread.h"
#include "platform/Exception.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace qv {

namespace {

constexpr int RecipientQueryWidth = 330;

QFormLayout *addGroup(QWidget *form, QVBoxLayout *groups, const char *caption)
{
    // The group box goes into the form's group layout, and the returned form layout is installed
    // on the box, so rows added to it appear inside that group.
    auto *group = new QGroupBox(caption, form);
    groups->addWidget(group);
    return new QFormLayout(group);
}

// Gives the labels of every group the width of the widest, so the edits of
// all groups start at one line.
void alignLabelColumns(std::initializer_list<QFormLayout *> groups)
{
    int widest = 0;
    std::vector<QWidget *> labels;
    for (QFormLayout *group : groups)
        for (int row = 0; row < group->rowCount(); ++row)
            if (QLayoutItem *item = group->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                labels.push_back(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
    for (QWidget *label : labels)
        label->setMinimumWidth(widest);
}

bool filled(const QLineEdit *edit)
{
    // Blanks alone count as empty here, unlike in CheckEmailAccountServers, which does not trim.
    return !edit->text().trimmed().isEmpty();
}

} // namespace

TfrmEmailAccount::TfrmEmailAccount(QWidget *owner) : TAccountForm(owner, HelpContext)
{
    QFormLayout *incoming = addGroup(this, Groups(), "Incoming e-mail (POP3 / IMAP4)");
    incomingServer_ = AddEdit(incoming, "IncomingServer", "Server [:port]");
    incomingUsername_ = AddEdit(incoming, "IncomingUsername", "Username");
    incomingPassword_ = AddEdit(incoming, "IncomingPassword", "Password", true);
    auto *serverType = new QGroupBox("Server type", this);
    auto *types = new QHBoxLayout(serverType);
    pop3_ = new QRadioButton("POP3", serverType);
    // The suffixes 1 and 2 are the ServerType numbers stored for POP3 and IMAP4.
    pop3_->setObjectName("_col_ServerType_val_1");
    imap4_ = new QRadioButton("IMAP4", serverType);
    imap4_->setObjectName("_col_ServerType_val_2");
    types->addWidget(pop3_);
    types->addWidget(imap4_);
    incoming->addRow(serverType);
    TWinControlLong::Get(incomingUsername_, true)->RequiredIf = incomingServer_;

    QFormLayout *outgoing = addGroup(this, Groups(), "Outgoing e-mail (SMTP)");
    outgoingServer_ = AddEdit(outgoing, "OutgoingServer", "Server [:port]");
    outgoingUsername_ = AddEdit(outgoing, "OutgoingUsername", "Username");
    outgoingPassword_ = AddEdit(outgoing, "OutgoingPassword", "Password", true);
    senderAddress_ = AddEdit(outgoing, "SenderEmailAddress", "Sender e-mail address");
    senderName_ = AddEdit(outgoing, "SenderDisplayName", "Sender display name");
    TWinControlLong *sender = TWinControlLong::Get(senderAddress_, true);
    sender->RequiredIf = outgoingServer_;
    sender->RegEx = SenderEmailAddressPattern;
    // Called after every row is added, since only the labels present now are measured.
    alignLabelColumns({incoming, outgoing});
}

void TfrmEmailAccount::ValidateControlExtra(QWidget *control, int pass)
{
    TAccountForm::ValidateControlExtra(control, pass);
    // The default port follows the type checked at validation time: with IMAP4 checked,
    // "mail.example.org" is parsed with ImapDefaultPort, and otherwise with the POP3 one.
    if (pass == 1 && control == incomingServer_)
        CheckServer(incomingServer_, imap4_->isChecked() ? ImapDefaultPort : Pop3DefaultPort);
    else if (pass == 1 && control == outgoingServer_)
        CheckServer(outgoingServer_, SmtpDefaultPort);
    else if (pass == 1 && control == pop3_ && !pop3_->isChecked() && !imap4_->isChecked())
        // Only a damaged record gets here; saved without a type, it could
        // never be read again.
        RaiseControlError(pop3_, TranslateFmt("%Field% must be filled.", {{"field", "Server type"}}));
    else if (pass == 2 && control == incomingServer_) {
        try {
            // Pass 2 runs after the per-field checks. The error is reported on the incoming server
            // edit even though both servers are empty.
            CheckEmailAccountServers(incomingServer_->text().toStdString(), outgoingServer_->text().toStdString());
        } catch (const Exception &e) {
            RaiseControlError(incomingServer_, e.what());
        }
    }
}

void TfrmEmailAccount::TestAccount()
{
    // Any invalid field stops the test before the recipient is asked for.
    if (!TryValidateAll())
        return;
    const bool incoming = filled(incomingServer_);
    const bool outgoing = filled(outgoingServer_);
    if (outgoing) {
        // The last answer is offered again the next time in this dialog; an empty answer cancels
        // the test.
        recipient_ =
            XInputQuery(Translate("Outgoing mail server test"), Translate("Recipient e-mail address"), recipient_, 0,
                        RecipientQueryWidth);
        if (recipient_.empty())
            return;
    }
    const std::vector<std::string> steps = TTestEmailAccountThread::Steps(incoming, outgoing);
    // Empty when neither server holds more than blanks, so nothing runs.
    if (steps.empty())
        return;
    TTestEmailAccountThread test;
    test.IncomingServer = incomingServer_->text().toStdString();
    test.IncomingUsername = incomingUsername_->text().toStdString();
    test.IncomingPassword = incomingPassword_->text().toStdString();
    // 0 when neither radio button is checked, which is a type OpenIncomingMailSession refuses.
    test.ServerType = pop3_->isChecked() ? 1 : imap4_->isChecked() ? 2 : 0;
    test.OutgoingServer = outgoingServer_->text().toStdString();
    test.OutgoingUsername = outgoingUsername_->text().toStdString();
    test.OutgoingPassword = outgoingPassword_->text().toStdString();
    test.Recipient = recipient_;
    test.SenderEmailAddress = senderAddress_->text().toStdString();
    test.SenderDisplayName = senderName_->text().toStdString();
    RunTest(TTestEmailAccountThread::Caption, test, steps);
}

} // namespace qv
