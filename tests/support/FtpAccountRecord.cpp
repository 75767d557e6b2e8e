/*
 * Builds an FTP account record field by field with the object descriptor and saves it under the
 * given key; the second overload takes host, user and password from a test FTP server.
 */
#include "FtpAccountRecord.h"

#include "engine/QuorvixObjectDescriptor.h"
#include "items/accounts/FtpAccount.h"

namespace qvtest {

void storeFtpAccount(const std::string &key, const std::string &name, const std::string &host,
                     const std::string &username, const std::string &password, bool passive)
{
    qv::TQuorvixObjectDescriptor accounts(nullptr, "Ftp accounts", "Ftp account", qv::TFtpAccount::CollectionKey);
    qv::TStringList fields;
    for (const auto &[field, value] : {std::pair<const char *, std::string>{"Name", name}, {"Host", host},
                                       {"Username", username}, {"Password", password},
                                       {"PassiveMode", passive ? "1" : "0"}})
        accounts.SetField(field, value, fields);
    accounts.SaveFields(fields, key);
}

void storeFtpAccount(const std::string &key, const std::string &name, const FtpServer &server, bool passive)
{
    // The server's address becomes the Host field; the user and password are the server's fixed
    // class constants.
    storeFtpAccount(key, name, server.address(), FtpServer::User, FtpServer::Password, passive);
}

} // namespace qvtest
