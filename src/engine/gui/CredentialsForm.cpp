#include "engine/gui/CredentialsForm.h"

#include "engine/gui/HelpPages.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/text/Translation.h"
#include "framework/worker/UserPrompts.h"
#include "platform/CrontabTaskScheduler.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel *centred(const char *text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *field(QGridLayout *grid, int row, QLabel *label, const char *name, bool masked)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

TfrmCredentials::TfrmCredentials(QWidget *parent) : TXForm(parent)
{
    setObjectName("frmCredentials");
    setWindowTitle("Scheduling information");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    resize(361, 217);
    auto *layout = new QVBoxLayout(this);
    lblPleaseEnter = centred("Please enter your username and password in the fields below.");
    lblPleaseEnter->setObjectName("lblPleaseEnter");
    layout->addWidget(lblPleaseEnter);
    // Cron runs a job as the table's owner without a password.
    layout->addWidget(centred("Your password is not needed for scheduling this job,"));
    layout->addWidget(centred("but will not be stored for security reasons."));
    auto *grid = new QGridLayout;
    lblUsername = new QLabel("Username");
    lblUsername->setObjectName("lblUsername");
    lblUsername->installEventFilter(this);
    edtUsername = field(grid, 0, lblUsername, "edtUsername", false);
    edtPassword = field(grid, 1, new QLabel("Password"), "edtPassword", true);
    edtConfirmPassword = field(grid, 2, new QLabel("Confirm password"), "edtConfirmPassword", true);
    layout->addLayout(grid);
    TWinControlLong::Get(edtUsername, true)->Required = true;
    TWinControlLong::Get(edtPassword, true);
    TWinControlLong::Get(edtConfirmPassword, true);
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
    lblPleaseEnter->setText(
        lblPleaseEnter->text().remove(QRegularExpression("username and ", QRegularExpression::CaseInsensitiveOption)));
    edtUsername->setEnabled(false);
    edtPassword->setFocus();
}

bool TfrmCredentials::AskCredentials(std::string &username, std::string &password, QWidget *owner)
{
    TfrmCredentials form(owner);
    form.CaptionOnShow = false;
    form.ChangedText.clear();
    form.SaveQuestionText.clear();
    // A question, not an editor: OK works from the start.
    form.DisableSaveUntilChanged = false;
    form.presetUsername();
    const int result = form.exec();
    if (result == ModalCancel || result == QDialog::Rejected)
        return false;
    username = form.edtUsername->text().toStdString();
    password = form.edtPassword->text().toStdString();
    return true;
}

void TfrmCredentials::ValidateControlExtra(QWidget *control, int pass)
{
    TXForm::ValidateControlExtra(control, pass);
    if (pass == 2 && control == edtConfirmPassword && edtConfirmPassword->text() != edtPassword->text())
        RaiseControlError(edtConfirmPassword, Translate("Password and confirmation don't match."));
}

bool TfrmCredentials::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblUsername && event->type() == QEvent::MouseButtonDblClick) {
        edtUsername->setEnabled(true);
        edtUsername->setFocus();
        return true;
    }
    return TXForm::eventFilter(watched, event);
}

} // namespace qv
