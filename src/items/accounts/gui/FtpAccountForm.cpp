/*
 * Builds the FTP account dialog and links it to the account's stored values and to its test run.
 * The constructor lays out host, user name, password and a passive-mode check box, and marks host
 * and user name as required. LoadControl turns the stored PassiveMode text into "1" or "0" before
 * the check box sees it. ValidateControlExtra adds a server check on the host. TestAccount copies
 * the fields into a test thread, but only after every control validates.
 */
#include "items/accounts/gui/FtpAccountForm.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/FormComponents.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/values/TypedValue.h"
#include "items/accounts/TestFtpAccountThread.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace qv {

TfrmFtpAccount::TfrmFtpAccount(QWidget *owner) : TAccountForm(owner, HelpContext)
{
    host_ = AddEdit(Rows(), "Host", "Host [:port]");
    username_ = AddEdit(Rows(), "Username", "Username");
    password_ = AddEdit(Rows(), "Password", "Password", true);
    passiveMode_ = new QCheckBox("Use passive mode for data transfer", this);
    passiveMode_->setObjectName("_col_PassiveMode");
    Rows()->addRow(passiveMode_);
    TWinControlLong::Get(host_, true)->Required = true;
    TWinControlLong::Get(username_, true)->Required = true;
}

void TfrmFtpAccount::LoadControl(QWidget *component, const TStringList &source)
{
    // Other controls, and any load without a registry descriptor, go through the base class
    // unchanged.
    if (component != passiveMode_ || !RegistryDescriptor()) {
        TAccountForm::LoadControl(component, source);
        return;
    }
    std::string value = RegistryDescriptor()->GetFieldValue("PassiveMode", source);
    try {
        // Example: a stored "False" becomes "0", so the box shows unticked. A value XStrToBool
        // rejects is passed on as it was.
        value = XStrToBool(value) ? "1" : "0";
    } catch (const std::exception &) {
        // No flag the runs can read: shown by the check box's own rule.
    }
    SetControlValue(component, value, true);
}

void TfrmFtpAccount::ValidateControlExtra(QWidget *control, int pass)
{
    TAccountForm::ValidateControlExtra(control, pass);
    // On pass 1 only, the host also goes through the server check, with FtpDefaultPort as the
    // port's default.
    if (pass == 1 && control == host_)
        CheckServer(host_, FtpDefaultPort, PortText::UseDefault);
}

void TfrmFtpAccount::TestAccount()
{
    // If any field is invalid, the test stops here and no thread is set up.
    if (!TryValidateAll())
        return;
    TTestFtpAccountThread test;
    test.Host = host_->text().toStdString();
    test.Username = username_->text().toStdString();
    test.Password = password_->text().toStdString();
    test.PassiveMode = passiveMode_->isChecked();
    RunTest(TTestFtpAccountThread::Caption, test, TTestFtpAccountThread::Steps());
}

} // namespace qv
