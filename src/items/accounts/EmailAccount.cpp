/*
 * Defines the e-mail account kind and the helpers around it. The constructor registers the default
 * server type and the listed fields with the TAccountKind base. GetAccount reads one stored
 * record, field by field, into a TEmailAccountData, and Resolve and SendMail both start from
 * GetAccount. The free functions hold the rules that the account dialog and the test share: the
 * sender address check, the need for at least one server, and opening an incoming session by its
 * numeric server type.
 */
#include "items/accounts/EmailAccount.h"

#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueError.h"
#include "framework/text/StringUtils.h"
#include "platform/Exception.h"
#include "regex/Regex.h"

namespace qv {

const char SenderEmailAddressPattern[] = "^[\\w\\._%+-]+@[\\w\\.-]+\\.[a-zA-Z]{2,6}$";

TEmailAccount::TEmailAccount(const TFormClass *editFormClass)
    : TAccountKind(editFormClass, "E-mail accounts", "E-mail account", CollectionKey, "Unknown e-mail account")
{
    Defaults.Add("ServerType", TString("1"));
    // Only these three fields are added to Fields and Captions; the logins, passwords and sender
    // values are still read by GetAccount.
    for (const auto &[field, caption] : {std::pair{"Name", "Name"},
                                         {"IncomingServer", "Incoming server"},
                                         {"OutgoingServer", "Outgoing server"}}) {
        Fields.Add(field, TFieldType::String);
        Captions.Add(caption, 150);
    }
    ComboFields.Add("Name");
}

bool TEmailAccount::GetAccount(const std::string &key, TEmailAccountData &account)
{
    // Cleared first, so a failed load leaves the empty values and ServerType 0 that the header
    // promises.
    account = {};
    TStringList fields;
    if (!LoadFields(fields, key))
        return false;
    const auto value = [&](const char *name) { return GetFieldValue(name, fields); };
    account.Name = value("Name");
    account.IncomingServer = value("IncomingServer");
    account.IncomingUsername = value("IncomingUsername");
    account.IncomingPassword = value("IncomingPassword");
    // A missing or non-numeric type throws EConvertError here, after the fields above are already
    // set.
    account.ServerType = XStrToInt(value("ServerType"));
    account.OutgoingServer = value("OutgoingServer");
    account.OutgoingUsername = value("OutgoingUsername");
    account.OutgoingPassword = value("OutgoingPassword");
    account.SenderEmailAddress = value("SenderEmailAddress");
    account.SenderDisplayName = value("SenderDisplayName");
    return true;
}

TEmailAccountData TEmailAccount::Resolve(const std::string &reference)
{
    TEmailAccountData account;
    // Deleted between the two readings: as unknown as one never stored.
    if (!GetAccount(ResolveKey(reference), account))
        ThrowUnknown(reference);
    return account;
}

std::string TEmailAccount::SendMail(const std::string &key, TMailMessage &message, const TSmtpWatch &watch)
{
    TEmailAccountData account;
    try {
        // An EConvertError from the server type is turned into the returned text; other exceptions
        // from the load are not caught.
        if (!GetAccount(key, account))
            return Translate("Unknown e-mail account");
    } catch (const EConvertError &e) {
        // A damaged server type must not escape a call that promises no throw.
        return e.what();
    }
    // Overwrites any From the caller set; message is the caller's object, so the change stays
    // visible after the call.
    message.From = {account.SenderDisplayName, account.SenderEmailAddress};
    return SendMailSMTP(account.OutgoingServer, account.OutgoingUsername, account.OutgoingPassword, message, {},
                        watch);
}

std::string TEmailAccount::GetListCaption(TEmailAccountListOwner owner) const
{
    // Each part is translated on its own: an EmailSource owner yields the plural name followed by
    // the incoming-server phrase, and Other yields the plural name alone.
    std::string caption = Translate(GetPluralName());
    switch (owner) {
    case TEmailAccountListOwner::EmailSource:
        return caption + " " + Translate("with incoming e-mail server specification");
    case TEmailAccountListOwner::EmailAction:
        return caption + " " + Translate("with outgoing e-mail server specification");
    case TEmailAccountListOwner::Other:
        break;
    }
    return caption;
}

bool IsValidSenderEmailAddress(const std::string &address)
{
    // "$" also matches before a final line break, which must not pass.
    return address.find_first_of("\r\n") == std::string::npos && RegExMatch(SenderEmailAddressPattern, address, false);
}

void CheckEmailAccountServers(const std::string &incomingServer, const std::string &outgoingServer)
{
    // The texts are not trimmed, so a server of only blanks counts as specified here.
    if (incomingServer.empty() && outgoingServer.empty())
        throw Exception(Translate("At least one of the servers has to be specified."));
}

std::unique_ptr<MailSession> OpenIncomingMailSession(const std::string &server, const std::string &username,
                                                     const std::string &password, int serverType,
                                                     const NetTimeouts &timeouts, AbortCheck abort)
{
    // Only the POP3 and IMAP4 numbers pass. A 0, which the dialog's test passes when no type is
    // checked, throws "Unknown incoming server type: 0".
    if (serverType != int(MailProtocol::Pop3) && serverType != int(MailProtocol::Imap))
        throw Exception(Translate("Unknown incoming server type:") + " " + std::to_string(serverType));
    return OpenMailSession(MailProtocol(serverType), {server, username, password}, timeouts, std::move(abort));
}

} // namespace qv
