/*
 * Builds the scheduling account dialog: a note and a required user name edit. AskCredentials fills
 * in the current login and locks the edit. A double-click on the label, caught by the dialog's
 * event filter, unlocks the edit for another name. F1 opens the dialog's help topic.
 */
#include "engine/gui/CredentialsForm.h"

#include "engine/gui/HelpPages.h"
#include "framework/worker/UserPrompts.h"
#include "platform/CrontabTaskScheduler.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

TfrmCredentials::TfrmCredentials(QWidget *parent) : TXForm(parent)
{
    setObjectName("frmCredentials");
    setWindowTitle("Scheduling information");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(this);
    lblRunsAs = new QLabel("The scheduled job will run as this user, without a password.");
    lblRunsAs->setObjectName("lblRunsAs");
    lblRunsAs->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblRunsAs);
    auto *row = new QHBoxLayout;
    lblUsername = new QLabel("Username");
    lblUsername->setObjectName("lblUsername");
    lblUsername->installEventFilter(this);
    edtUsername = new QLineEdit;
    edtUsername->setObjectName("edtUsername");
    lblUsername->setBuddy(edtUsername);
    row->addWidget(lblUsername);
    row->addWidget(edtUsername, 1);
    layout->addLayout(row);
    TWinControlLong::Get(edtUsername, true)->Required = true;
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpContext); });
}

void TfrmCredentials::presetUsername()
{
    const std::string login = GetCurrentUserName();
    edtUsername->setText(QString::fromStdString(login));
    if (login.empty()) {
        edtUsername->setFocus();
        return;
    }
    // With a login the edit is disabled, and it stays disabled until the label is double-clicked.
    edtUsername->setEnabled(false);
}

bool TfrmCredentials::AskCredentials(std::string &username, QWidget *owner)
{
    TfrmCredentials form(owner);
    // With the change and save-question texts cleared, closing the dialog asks no save question.
    form.CaptionOnShow = false;
    form.ChangedText.clear();
    form.SaveQuestionText.clear();
    // A question, not an editor: OK works from the start.
    form.DisableSaveUntilChanged = false;
    form.presetUsername();
    const int result = form.exec();
    // Both the framework's cancel result and a plain reject count as cancelled; username is then
    // left untouched.
    if (result == ModalCancel || result == QDialog::Rejected)
        return false;
    // The text is read even while the edit is locked, so an unchanged dialog returns the current
    // login.
    username = form.edtUsername->text().toStdString();
    return true;
}

bool TfrmCredentials::eventFilter(QObject *watched, QEvent *event)
{
    // Only a double-click on the user name label unlocks the edit; every other event goes to the
    // base form.
    if (watched == lblUsername && event->type() == QEvent::MouseButtonDblClick) {
        edtUsername->setEnabled(true);
        edtUsername->setFocus();
        return true;
    }
    return TXForm::eventFilter(watched, event);
}

} // namespace qv
