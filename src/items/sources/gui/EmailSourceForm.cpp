/*
 * Builds the e-mail source's dialog and moves its values between the controls and the item's
 * stored values. The constructor lays out the account row, the mailbox, and the filter group with
 * the status radios and three text tests made alike by addTextTest, then the delete option, the
 * download folder and the file filter. InitForm then ties each caption switch to the controls it
 * enables. LoadFromValues and SaveToValues use the same keys, built from each test's Field, and
 * ConfigureThread goes through SaveToValues so the worker gets what would be stored. Changing the
 * account reruns accountChanged, which opens or closes the IMAP4-only controls.
 */
#include "items/sources/gui/EmailSourceForm.h"

#include "engine/CustomConstants.h"
#include "engine/gui/GroupCaptionButton.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlValues.h"
#include "items/accounts/EmailAccount.h"
#include "items/gui/AccountChooser.h"
#include "items/gui/ItemControls.h"
#include "items/sources/EmailSource.h"
#include "platform/net/MailSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Joins two C strings into a key or an object name; for example, "_col_" and "Sender" give
// "_col_Sender".
std::string field(const char *prefix, const char *suffix)
{
    return std::string(prefix) + suffix;
}

// Whether the account stored under key is an IMAP4 one; no account counts
// as one, an account that cannot be read does not.
bool isImapOrNone(const std::string &key)
{
    // An empty key means no account is chosen, which leaves the IMAP4 controls open.
    if (key.empty())
        return true;
    TEmailAccountData account;
    try {
        // A key with no stored account makes GetAccount fail, so the controls close; a read error
        // is caught here and does not reach the dialog.
        return TEmailAccount().GetAccount(key, account) && account.ServerType == int(MailProtocol::Imap);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TfrmEmailSource::TfrmEmailSource(QWidget *parent) : TDownloadSourceForm(parent)
{
    MatchFolderAndFile = false;
    auto *top = new QGridLayout;
    AddAccountRow(top, 0, "E-mail account", "_col_EmailAccount", "btnEmailAccounts", this, _col_EmailAccount,
                  btnEmailAccounts);
    lblIMAP4Mailbox = new QLabel("IMAP4 mailbox", this);
    _col_IMAP4Mailbox = NamedControl<QLineEdit>("_col_IMAP4Mailbox", this);
    _col_IMAP4Mailbox->setMaxLength(256);
    lblIMAP4Mailbox->setBuddy(_col_IMAP4Mailbox);
    top->addWidget(lblIMAP4Mailbox, 1, 0);
    top->addWidget(_col_IMAP4Mailbox, 1, 1, 1, 2);

    gbxFilter = new QGroupBox("Filter", this);
    gbxFilter->setObjectName("gbxFilter");
    // The caption begins with spaces where PlaceOnGroupCaption puts the switch.
    gbxStatus = new QGroupBox("      Status", gbxFilter);
    gbxStatus->setObjectName("gbxStatus");
    _col_StatusEnabled = new QCheckBox(gbxStatus);
    PlaceOnGroupCaption(gbxStatus, _col_StatusEnabled, "_col_StatusEnabled");
    _col_Status_val_1 = NamedControl<QRadioButton>("_col_Status_val_1", gbxStatus);
    _col_Status_val_1->setText("Unread e-mails only");
    _col_Status_val_2 = NamedControl<QRadioButton>("_col_Status_val_2", gbxStatus);
    _col_Status_val_2->setText("Read e-mails only");
    _col_Status_val_3 = NamedControl<QRadioButton>("_col_Status_val_3", gbxStatus);
    _col_Status_val_3->setText("Unread and read e-mails");
    auto *statusColumn = new QVBoxLayout(gbxStatus);
    for (QRadioButton *radio : {_col_Status_val_1, _col_Status_val_2, _col_Status_val_3})
        statusColumn->addWidget(radio);
    // The first arguments are both the stored keys and the name parts: "Sender", "Subject",
    // "Body".
    Sender = addTextTest("Sender", "      Sender e-mail address");
    Subject = addTextTest("Subject", "      Subject");
    Body = addTextTest("Body", "      Body");
    auto *filterGrid = new QGridLayout(gbxFilter);
    filterGrid->addWidget(gbxStatus, 0, 0);
    filterGrid->addWidget(Sender.Group, 0, 1);
    filterGrid->addWidget(Subject.Group, 1, 0);
    filterGrid->addWidget(Body.Group, 1, 1);

    _col_DeleteSource = NamedCheckBox("Delete matching e-mails after processing", "_col_DeleteSource", this);
    auto *downloadRow = new QGridLayout;
    AddDownloadFolderRow(downloadRow, 0, *this);

    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(gbxFilter);
    column->addWidget(_col_DeleteSource);
    column->addLayout(downloadRow);
    column->addWidget(addFileFilterGroup(this));
    resize(560, 520);
    // Created last, after the account combo and its button exist.
    accounts_ = EmailAccountChooser(*this, _col_EmailAccount, btnEmailAccounts, TEmailAccountListOwner::EmailSource);
}

TfrmEmailSource::~TfrmEmailSource() = default;

TfrmEmailSource::TTextTest TfrmEmailSource::addTextTest(const char *name, const char *caption)
{
    // Field keeps the pointer that was passed in; every call passes a string literal, which lives
    // as long as the program.
    TTextTest test{name, new QGroupBox(caption, gbxFilter), nullptr, nullptr, nullptr, nullptr};
    test.Group->setObjectName(QString::fromStdString(field("gbx", name)));
    test.Enabled = new QCheckBox(test.Group);
    PlaceOnGroupCaption(test.Group, test.Enabled, field("_col_", name) + "Enabled");
    auto *label = new QLabel("Pattern", test.Group);
    // Control names are the value keys with a "_col_" prefix, for example
    // "_col_SenderCaseSensitive".
    test.Pattern = NamedControl<QLineEdit>(field("_col_", name).c_str(), test.Group);
    test.Pattern->setMaxLength(256);
    label->setBuddy(test.Pattern);
    test.CaseSensitive = NamedCheckBox("Case sensitive", (field("_col_", name) + "CaseSensitive").c_str(), test.Group);
    test.RegEx = NamedCheckBox("Match as regular expression", (field("_col_", name) + "RegEx").c_str(), test.Group);
    auto *grid = new QGridLayout(test.Group);
    grid->addWidget(label, 0, 0);
    grid->addWidget(test.Pattern, 0, 1);
    grid->addWidget(test.CaseSensitive, 1, 1);
    grid->addWidget(test.RegEx, 2, 1);
    return test;
}

void TfrmEmailSource::InitForm()
{
    TDownloadSourceForm::InitForm();
    // ConfigureThread depends on this: it casts the worker it gets to TEmailSourceThread.
    ThreadClass = WorkerMaker<TEmailSourceThread>();
    ValidateDisabled = false;
    UseAttributes = false;
    UseDate = true;
    MatchFolderAndFile = false;
    ObjectName = "E-mail source";
    HelpContext = 15;
    // The status radios depend on the status switch, and each test's pattern and options depend on
    // that test's own switch, all through the same rule.
    TWinControlLong::Get(_col_StatusEnabled, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_Status_val_1, _col_Status_val_2, _col_Status_val_3}, 1);
    for (const TTextTest *test : {&Sender, &Subject, &Body})
        TWinControlLong::Get(test->Enabled, true)
            ->AddDependents(TWinControlLong::HasValueRule, {test->Pattern, test->CaseSensitive, test->RegEx}, 1);
    SetProgressSteps({"Checking e-mail account", "Creating download folder", "Connecting to mail server",
                      "Processing emails", "Disconnecting from mail server"});
}

void TfrmEmailSource::LoadFromValues(const TStringList &values)
{
    TDownloadSourceForm::LoadFromValues(values);
    SetControlValue(_col_EmailAccount, values.Values("Account"), true);
    SetControlValue(_col_IMAP4Mailbox, values.Values("Path"), true);
    // Missing values take defaults: switches off and status "1", which is the unread-only radio.
    SetControlValueDef(_col_StatusEnabled, values.Values("StatusEnabled"), true, "0");
    SetFieldValueDef("Status", values.Values("Status"), true, "1");
    for (const TTextTest *test : {&Sender, &Subject, &Body}) {
        SetControlValueDef(test->Enabled, values.Values(field(test->Field, "Enabled")), true, "0");
        SetControlValue(test->Pattern, values.Values(test->Field), true);
        SetControlValueDef(test->CaseSensitive, values.Values(field(test->Field, "CaseSensitive")), true, "0");
        // The stored key is spelled "Regex" although the control is named RegEx; SaveToValues
        // writes the same "Regex" key, so load and save stay paired.
        SetControlValueDef(test->RegEx, values.Values(field(test->Field, "Regex")), true, "0");
    }
    SetControlValueDef(_col_DeleteSource, values.Values("DeleteSource"), true, "0");
}

void TfrmEmailSource::SaveToValues(TStringList &values)
{
    TDownloadSourceForm::SaveToValues(values);
    values.SetValue("Account", GetControlValue(_col_EmailAccount));
    values.SetValue("Path", GetControlValue(_col_IMAP4Mailbox));
    values.SetValue("StatusEnabled", GetControlValue(_col_StatusEnabled));
    // The status is saved from whichever radio in the "Status" field is checked.
    values.SetValue("Status", GetRadioValue("Status"));
    for (const TTextTest *test : {&Sender, &Subject, &Body}) {
        values.SetValue(field(test->Field, "Enabled"), GetControlValue(test->Enabled));
        values.SetValue(test->Field, GetControlValue(test->Pattern));
        values.SetValue(field(test->Field, "CaseSensitive"), GetControlValue(test->CaseSensitive));
        values.SetValue(field(test->Field, "Regex"), GetControlValue(test->RegEx));
    }
    values.SetValue("DeleteSource", GetControlValue(_col_DeleteSource));
}

void TfrmEmailSource::CollectUsedConstants(TStringList &names)
{
    TDownloadSourceForm::CollectUsedConstants(names);
    ExtractConstantNames(GetControlValue(_col_EmailAccount), names, false);
    ExtractConstantNames(GetControlValue(_col_IMAP4Mailbox), names, false);
    // Only tests that are switched on add constants; a switched-off test's pattern is ignored even
    // if it contains one.
    for (const TTextTest *test : {&Sender, &Subject, &Body})
        if (test->Enabled->isChecked())
            ExtractConstantNames(GetControlValue(test->Pattern), names, false);
}

void TfrmEmailSource::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    // Saving first means the worker gets the values that would be stored right now, parsed by
    // TEmailSourceSettings::FromValues.
    SaveToValues(values);
    static_cast<TEmailSourceThread &>(worker).Setup(values.Values("DownloadFolder"), FilterValues, constants,
                                                    _col_DeleteSource->isChecked(), ItemType,
                                                    TEmailSourceSettings::FromValues(values));
}

void TfrmEmailSource::ControlChange(QWidget *control)
{
    TDownloadSourceForm::ControlChange(control);
    // Only the account combo reruns accountChanged; other controls get only the base handling.
    if (control == _col_EmailAccount)
        accountChanged();
}

void TfrmEmailSource::accountChanged()
{
    // All the IMAP4-only controls follow this one answer, so a chosen account that cannot be read
    // closes them.
    const bool imap = isImapOrNone(accounts_->SelectedKey());
    lblIMAP4Mailbox->setEnabled(imap);
    _col_IMAP4Mailbox->setEnabled(imap);
    gbxStatus->setEnabled(imap);
}

} // namespace qv
