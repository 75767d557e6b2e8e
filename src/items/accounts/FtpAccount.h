#pragma once

#include "items/accounts/AccountKind.h"
#include "platform/net/FtpSession.h"

#include <memory>
#include <string>

namespace qv {

// One FTP account's values. Host is "host[:port]"; a port text that is no
// number means the standard port 21.
struct TFtpAccountData {
    std::string Name;
    std::string Host;
    std::string Username;
    std::string Password;
    bool PassiveMode = false;
};

// The FTP accounts, stored under SOFTWARE\Tarnovell\Quorvix\Ftp accounts.
class TFtpAccount : public TAccountKind {
public:
    static constexpr const char *CollectionKey = "SOFTWARE\\Tarnovell\\Quorvix\\Ftp accounts";

    explicit TFtpAccount(const TFormClass *editFormClass = nullptr);

    // Loads the account stored under key into account. False, with every
    // value empty and PassiveMode off, when it does not load. PassiveMode is
    // read as a Boolean text ("1", "0", "True", "False"); any other text, or
    // none, throws EConvertError.
    bool GetAccount(const std::string &key, TFtpAccountData &account);
    // The account an item's stored reference names (ResolveKey); throws
    // "Unknown ftp account " + reference when there is none.
    TFtpAccountData Resolve(const std::string &reference);
};

// Connects to the server of an account's Host ("host[:port]", blanks around
// both trimmed, port 21 when the port text is no number) and logs in, with
// passive or active data connections. Throws qv::Exception when the
// connection or the login fails.
std::unique_ptr<FtpSession> FtpConnect(const std::string &hostPort, const std::string &username,
                                       const std::string &password, bool passive, const NetTimeouts &timeouts = {},
                                       AbortCheck abort = {});

} // namespace qv
