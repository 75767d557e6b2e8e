/*
 * Finds an FTP account first as a record key, then by exact Name, and turns its stored fields into
 * a login.
 */
#include "items/FtpAccountLookup.h"

#include "engine/QuorvixObjectDescriptor.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"

namespace qv {

TFtpAccountLogin ResolveFtpAccount(const std::string &account)
{
    TQuorvixObjectDescriptor accounts(nullptr, "Ftp accounts", "Ftp account", FtpAccountsKey);
    TStringList fields;
    if (!accounts.LoadFields(fields, account)) {
        const std::string byName = accounts.FindIdByFieldValue("Name", account, "");
        // Clears what the failed load may have left before loading under the key found by name.
        fields.Clear();
        if (byName.empty() || !accounts.LoadFields(fields, byName))
            throw Exception(Translate("Unknown ftp account ") + account);
    }
    const auto field = [&](const char *name) { return accounts.GetFieldValue(name, fields); };
    const std::string passive = field("PassiveMode");
    // An empty PassiveMode means active; any other text goes through XStrToBool, whose conversion
    // error reaches the caller.
    return {field("Name"), {field("Host"), field("Username"), field("Password"), !passive.empty() && XStrToBool(passive)}};
}

} // namespace qv
