#pragma once

#include "NetServerFtp.h"

#include <string>

namespace qvtest {

// Stores an FTP account record under key, as the accounts dialog saves one:
// Name, Host, Username, Password and PassiveMode ("1" or "0").
void storeFtpAccount(const std::string &key, const std::string &name, const std::string &host,
                     const std::string &username, const std::string &password, bool passive);
// The account of bob on server.
void storeFtpAccount(const std::string &key, const std::string &name, const FtpServer &server, bool passive);

} // namespace qvtest
