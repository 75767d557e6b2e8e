/*
 * Builds one e-mail per run and sends it after the walk. Setup expands constants in the stored
 * settings, parses the three recipient fields into Message, and keeps the expanded fields as typed
 * for the check in send. BeforeRun resolves the account key and name. Each ProcessFile adds its
 * file as an attachment. AfterRun sends once, and only after a successful walk. Init clears all of
 * this and places the walk's folder and file rows between the account row and the send row.
 */
#include "items/actions/EmailAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "items/ItemValues.h"
#include "items/accounts/EmailAccount.h"
#include "platform/Exception.h"
#include "platform/net/ProtocolText.h"

namespace qv {

namespace {

// The addresses of a list, as a log line shows them.
std::string addressesText(const TMailAddressList &list)
{
    // An empty list leaves the text empty, which the later ";" joins rely on.
    std::string text;
    for (const TMailAddress &address : list)
        AppendWithSeparator(text, address.Address, ", ");
    return text;
}

} // namespace

TEmailActionSettings TEmailActionSettings::FromValues(const TStringList &values)
{
    TEmailActionSettings settings;
    settings.Account = values.Values("Account");
    settings.To = values.Values("To");
    settings.CC = values.Values("CC");
    settings.BCC = values.Values("BCC");
    settings.Subject = values.Values("Subject");
    settings.Body = values.Values("Body");
    settings.SendOnlyWithAttachments = FlagValue(values, "SendOnlyWithAttachments");
    return settings;
}

void TEmailActionThread::Init()
{
    TActionThread::Init();
    // Rows 1 and 2 sit between AccountStep (0) and SendStep (3).
    FolderStep = 1;
    FileStep = 2;
    Account.clear();
    accountKey_.clear();
    accountName_.clear();
    RecipientsText.clear();
    recipientFields_ = {};
    Message = {};
}

void TEmailActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, IntValue(values, "Type", int(TActionType::Email)), false, false, false,
          TEmailActionSettings::FromValues(values));
}

void TEmailActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                               const TStringList &constants, int itemType, bool includeSubfolders,
                               bool keepFolderStructure, bool keepRootFolder, const TEmailActionSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, false, itemType, includeSubfolders, keepFolderStructure,
                         keepRootFolder);
    Account = ExpandConstants(settings.Account, constants);
    // Index 0 is To, 1 is CC and 2 is BCC; send checks these unparsed strings, so they must stay
    // set alongside Message.
    recipientFields_ = {ExpandConstants(settings.To, constants), ExpandConstants(settings.CC, constants),
                        ExpandConstants(settings.BCC, constants)};
    Message.To = ParseAddressList(recipientFields_[0]);
    Message.CC = ParseAddressList(recipientFields_[1]);
    Message.BCC = ParseAddressList(recipientFields_[2]);
    Message.Subject = ExpandConstants(settings.Subject, constants);
    Message.Body = ExpandConstants(settings.Body, constants);
    // For example, To "a@x, b@y" and Bcc "c@z" with no Cc give "a@x, b@y;c@z".
    RecipientsText = addressesText(Message.To);
    AppendWithSeparator(RecipientsText, addressesText(Message.CC), ";");
    AppendWithSeparator(RecipientsText, addressesText(Message.BCC), ";");
    SendOnlyWithAttachments = settings.SendOnlyWithAttachments;
}

bool TEmailActionThread::BeforeRun()
{
    // The result tells the walk whether to run; any exception thrown by the lambda marks the
    // account row failed with its text.
    return RunGuarded(
        [this] {
            SetStepState(AccountStep, StepRunning);
            CheckAborted();
            TEmailAccount accounts;
            accountKey_ = accounts.ResolveKey(Account);
            accountName_ = accounts.GetAccountName(accountKey_);
            SetStepState(AccountStep, StepDone);
        },
        [this](const std::string &error) { FailSteps(AccountStep, AccountStep, AccountStep, error); });
}

void TEmailActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    // Without a record the file is still attached; only the result-list values are skipped.
    if (record) {
        record->SetValue("Account", accountName_);
        record->SetValue("Recipients", RecipientsText);
    }
    Message.AddAttachment(folder + name);
    // Attaching cannot fail here, so every file is reported as added.
    ReportFileResult(record, true, "Added", "add", folder + name + " to e-mail", "");
}

void TEmailActionThread::AfterRun(bool success)
{
    // Nothing is sent for a failed walk; the send row shows it was skipped.
    if (!success) {
        SetStepState(SendStep, StepSkipped);
        return;
    }
    RunGuarded(
        [&] {
            SetStepState(SendStep, StepRunning);
            CheckAborted();
            // The only case that sends nothing is SendOnlyWithAttachments with no file attached.
            if (!SendOnlyWithAttachments || Message.HasAttachment()) {
                send();
                Log(LogSuccess, "E-mail sent to " + RecipientsText);
            } else {
                Log(LogDetail, "E-mail not sent due to no files attached");
            }
            SetStepState(SendStep, StepDone);
        },
        [&](const std::string &error) { FailSteps(SendStep, SendStep, SendStep, error); },
        "Failed to send e-mail to " + RecipientsText + " ");
}

void TEmailActionThread::send()
{
    // The parser reads "a@x\r\nRCPT TO:<b@y>" as two addresses: the field as
    // typed is checked, not what was parsed from it.
    for (const std::string &field : recipientFields_)
        RefuseLineBreaks("recipient address", field);
    TSmtpWatch watch;
    watch.Abort = [this] { CheckAborted(); };
    // The account is read again: it may have changed or gone since the walk began.
    const std::string error = TEmailAccount().SendMail(accountKey_, Message, watch);
    // RunGuarded in AfterRun catches this and marks the send row failed.
    if (!error.empty())
        throw Exception(error);
}

} // namespace qv
