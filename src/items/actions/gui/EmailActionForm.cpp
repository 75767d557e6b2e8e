/*
 * Builds the e-mail action's dialog: an account, the recipients, subject and body of one message,
 * and whether to send only with attachments. messageControls lists the five message controls once,
 * and loading, saving and the scan for constants all loop over it, each taking its key from
 * GetControlFieldName. Recipient fields are checked in two passes: pass 1 sets or clears an
 * address-list pattern on each field before the base validation, and pass 2 requires that at least
 * one of the three is filled.
 */
#include "items/actions/gui/EmailActionForm.h"

#include "engine/CustomConstants.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/FormComponents.h"
#include "framework/text/Translation.h"
#include "items/accounts/EmailAccount.h"
#include "items/actions/EmailAction.h"
#include "items/gui/AccountChooser.h"
#include "items/gui/ItemControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qv {

const char *const EmailAddressListPattern =
    "^([\\w\\._%+-]+@[\\w\\.-]+\\.[a-zA-Z]{2,6})( *[,;]+ *[\\w\\._%+-]+@[\\w\\.-]+\\.[a-zA-Z]{2,6})*$";

namespace {

// A labelled line edit spanning columns 1 and 2 of the grid, capped at 256 characters.
QLineEdit *addEditRow(QGridLayout *grid, int row, const char *caption, const char *name, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    auto *edit = NamedControl<QLineEdit>(name, parent);
    edit->setMaxLength(256);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1, 1, 2);
    return edit;
}

} // namespace

TfrmEmailAction::TfrmEmailAction(QWidget *parent) : TActionForm(parent)
{
    auto *grid = new QGridLayout;
    AddAccountRow(grid, 0, "E-mail account", "_col_EmailAccount", "btnEmailAccounts", this, _col_EmailAccount,
                  btnEmailAccounts);
    _col_To = addEditRow(grid, 1, "To", "_col_To", this);
    _col_CC = addEditRow(grid, 2, "Cc", "_col_CC", this);
    _col_BCC = addEditRow(grid, 3, "Bcc", "_col_BCC", this);
    _col_Subject = addEditRow(grid, 4, "Subject", "_col_Subject", this);
    auto *bodyLabel = new QLabel("Message", this);
    _col_Body = NamedControl<QPlainTextEdit>("_col_Body", this);
    _col_Body->setLineWrapMode(QPlainTextEdit::NoWrap);
    _col_Body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _col_Body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of typing a tab into the message.
    _col_Body->setTabChangesFocus(true);
    bodyLabel->setBuddy(_col_Body);
    grid->addWidget(bodyLabel, 5, 0, Qt::AlignTop);
    grid->addWidget(_col_Body, 5, 1, 1, 2);
    _col_SendOnlyWithAttachments = NamedCheckBox("Send e-mail only if there is at least one file attached",
                                                 "_col_SendOnlyWithAttachments", this);
    grid->addWidget(_col_SendOnlyWithAttachments, 6, 1, 1, 2);
    auto *column = new QVBoxLayout(this);
    // Stretch 1 gives the grid the spare height, so the message box in it grows.
    column->addLayout(grid, 1);
    column->addWidget(addFileFilterGroup(this));
    resize(480, 460);
    // The chooser is made last, once the account combo and its button exist.
    accounts_ = EmailAccountChooser(*this, _col_EmailAccount, btnEmailAccounts, TEmailAccountListOwner::EmailAction);
}

TfrmEmailAction::~TfrmEmailAction() = default;

void TfrmEmailAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TEmailActionThread>();
    ObjectName = "E-mail action";
    // A fixed help topic, not derived from ItemType as in the other action forms.
    HelpContext = 30;
    OfferFolderStructure = false;
    // Four named steps for the progress display, in the order listed.
    SetProgressSteps({"Checking e-mail account", "Processing folders", "Processing files", "Sending e-mail"});
}

void TfrmEmailAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    // The account is stored under Account, apart from the message controls.
    SetControlValue(_col_EmailAccount, values.Values("Account"), true);
    for (QWidget *control : messageControls())
        SetControlValue(control, values.Values(GetControlFieldName(control)), true);
    SetControlValueDef(_col_SendOnlyWithAttachments, values.Values("SendOnlyWithAttachments"), true, "0");
}

void TfrmEmailAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Account", GetControlValue(_col_EmailAccount));
    for (QWidget *control : messageControls())
        values.SetValue(GetControlFieldName(control), GetControlValue(control));
    values.SetValue("SendOnlyWithAttachments", GetControlValue(_col_SendOnlyWithAttachments));
}

void TfrmEmailAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    // The account name and every message text may name constants.
    ExtractConstantNames(GetControlValue(_col_EmailAccount), names, false);
    for (QWidget *control : messageControls())
        ExtractConstantNames(GetControlValue(control), names, false);
}

void TfrmEmailAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    // Built from the values SaveToValues stores; the cast holds only for a worker made as a
    // TEmailActionThread.
    SaveToValues(values);
    static_cast<TEmailActionThread &>(worker).Setup(TestFolder, FilterValues, constants, ItemType, IncludeSubfolders,
                                                    KeepFolderStructure, KeepRootFolder,
                                                    TEmailActionSettings::FromValues(values));
}

void TfrmEmailAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    columns.Add("Account", TFieldType::String, "Account", 100);
    columns.Add("Recipients", TFieldType::String, "Recipients", 100);
}

bool TfrmEmailAction::isRecipientField(const QWidget *control) const
{
    return control == _col_To || control == _col_CC || control == _col_BCC;
}

std::vector<QWidget *> TfrmEmailAction::messageControls() const
{
    return {_col_To, _col_CC, _col_BCC, _col_Subject, _col_Body};
}

void TfrmEmailAction::ValidateControl(QWidget *control, int pass)
{
    // Only in pass 1, and only for a recipient field that is enabled or when disabled controls are
    // validated too, the pattern is set before the base validation runs for this control. A text
    // holding a constant gets an empty pattern, so only constant-free lists are matched against
    // EmailAddressListPattern.
    if (isRecipientField(control) && pass == 1 && (control->isEnabled() || ValidateDisabled)) {
        const std::string text = GetControlValue(control);
        TWinControlLong::Get(control, true)->RegEx = ContainsConstant(text) ? std::string() : EmailAddressListPattern;
    }
    TActionForm::ValidateControl(control, pass);
}

void TfrmEmailAction::ValidateControlExtra(QWidget *control, int pass)
{
    TActionForm::ValidateControlExtra(control, pass);
    // The check hangs on _col_To in pass 2 alone, so it runs once and reports on the To field when
    // To, Cc and Bcc are all empty.
    if (control != _col_To || pass != 2)
        return;
    if (GetControlValue(_col_To).empty() && GetControlValue(_col_CC).empty() && GetControlValue(_col_BCC).empty())
        RaiseControlError(_col_To, Translate("At least one of the recipient fields has to be filled."));
}

} // namespace qv
