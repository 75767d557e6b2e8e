#pragma once

#include "platform/net/FtpSession.h"

#include <string>

namespace qv {

// The stored FTP accounts: one record per object key.
inline constexpr const char *FtpAccountsKey = "SOFTWARE\\Tarnovell\\Quorvix\\Ftp accounts";

// An FTP account as the FTP source and action connect through it.
struct TFtpAccountLogin {
    std::string Name;
    FtpLogin Login; // Host, Username, Password, PassiveMode of the record
};

// The account an item names in its Account value: the record stored under
// that key, else the first account (in key order) whose Name equals the text
// exactly. Throws "Unknown ftp account <text>" when there is none, and the
// conversion error when PassiveMode is no Boolean text ("1", "0", "True",
// "False"; a missing value means active).
TFtpAccountLogin ResolveFtpAccount(const std::string &account);

} // namespace qv
