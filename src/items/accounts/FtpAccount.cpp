/*
 * Defines the FTP account kind. The constructor registers Name, Host and Username with the base,
 * and GetAccount reads a stored record into a TFtpAccountData. Resolve maps a reference to its
 * record through GetAccount, and FtpConnect opens a logged-in session from those values.
 */
#include "items/accounts/FtpAccount.h"

#include "framework/values/TypedValue.h"

namespace qv {

TFtpAccount::TFtpAccount(const TFormClass *editFormClass)
    : TAccountKind(editFormClass, "Ftp accounts", "Ftp account", CollectionKey, "Unknown ftp account")
{
    for (const char *field : {"Name", "Host", "Username"}) {
        Fields.Add(field, TFieldType::String);
        Captions.Add(field, 150);
    }
    ComboFields.Add("Name");
}

bool TFtpAccount::GetAccount(const std::string &key, TFtpAccountData &account)
{
    // Cleared first, so a failed load leaves every value empty and PassiveMode false.
    account = {};
    TStringList fields;
    if (!LoadFields(fields, key))
        return false;
    account.Name = GetFieldValue("Name", fields);
    account.Host = GetFieldValue("Host", fields);
    account.Username = GetFieldValue("Username", fields);
    account.Password = GetFieldValue("Password", fields);
    // Read last, so when the Boolean text is bad and XStrToBool throws, the four strings are
    // already set.
    account.PassiveMode = XStrToBool(GetFieldValue("PassiveMode", fields));
    return true;
}

TFtpAccountData TFtpAccount::Resolve(const std::string &reference)
{
    TFtpAccountData account;
    // Deleted between the two readings: as unknown as one never stored.
    if (!GetAccount(ResolveKey(reference), account))
        ThrowUnknown(reference);
    return account;
}

std::unique_ptr<FtpSession> FtpConnect(const std::string &hostPort, const std::string &username,
                                       const std::string &password, bool passive, const NetTimeouts &timeouts,
                                       AbortCheck abort)
{
    return std::make_unique<FtpSession>(FtpLogin{hostPort, username, password, passive}, timeouts, std::move(abort));
}

} // namespace qv
