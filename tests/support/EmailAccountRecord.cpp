/*
 * Writes an e-mail account record by passing each name=value pair through the descriptor's
 * SetField into one field list, then saving that list under the key in one call.
 */
#include "EmailAccountRecord.h"

#include "framework/store/RegistryObjectDescriptor.h"

namespace qvtest {

void storeEmailAccount(const std::string &key, const qv::TStringList &values)
{
    qv::TRegistryObjectDescriptor accounts(nullptr, "E-mail accounts", "E-mail account",
                                           "SOFTWARE\\Tarnovell\\Quorvix\\E-mail accounts");
    qv::TStringList fields;
    for (int i = 0; i < values.Count(); ++i)
        accounts.SetField(values.Names(i), values.ValueFromIndex(i), fields);
    accounts.SaveFields(fields, key);
}

} // namespace qvtest
