#pragma once

#include "framework/mail/MailSend.h"
#include "items/accounts/AccountKind.h"
#include "platform/net/MailSession.h"

#include <memory>
#include <string>

namespace qv {

// One e-mail account's values: an incoming POP3 or IMAP4 server with its
// login, and an outgoing SMTP server with its login and the sender identity.
// Servers are "host[:port]".
struct TEmailAccountData {
    std::string Name;
    std::string IncomingServer;
    std::string IncomingUsername;
    std::string IncomingPassword;
    int ServerType = 0; // 1 POP3, 2 IMAP4 (MailProtocol's numbers)
    std::string OutgoingServer;
    std::string OutgoingUsername;
    std::string OutgoingPassword; // not empty: the SMTP login is used
    std::string SenderEmailAddress;
    std::string SenderDisplayName;
};

// Who opens the list of e-mail accounts; its title names the half they need.
enum class TEmailAccountListOwner { Other, EmailSource, EmailAction };

// The e-mail accounts, stored under SOFTWARE\Tarnovell\Quorvix\E-mail accounts.
// A new account's ServerType is "1" (POP3).
class TEmailAccount : public TAccountKind {
public:
    static constexpr const char *CollectionKey = "SOFTWARE\\Tarnovell\\Quorvix\\E-mail accounts";

    explicit TEmailAccount(const TFormClass *editFormClass = nullptr);

    // Loads the account stored under key into account. False, with every
    // value empty and ServerType 0, when it does not load. A stored ServerType
    // that is no number (or none) throws EConvertError.
    bool GetAccount(const std::string &key, TEmailAccountData &account);
    // The account an item's stored reference names (ResolveKey); throws
    // "Unknown e-mail account " + reference when there is none.
    TEmailAccountData Resolve(const std::string &reference);
    // Sends message through the account's outgoing server, with the account's
    // sender as From. Never throws for a failure (only watch's exceptions come
    // out): the result is the error text, "Unknown e-mail account" for a key
    // that does not load, empty on success.
    [[nodiscard]] std::string SendMail(const std::string &key, TMailMessage &message, const TSmtpWatch &watch = {});
    // The title of the account list the item editors open.
    std::string GetListCaption(TEmailAccountListOwner owner) const;
};

// The sender address rule of the account dialog, as a regular expression.
extern const char SenderEmailAddressPattern[];
// Whether address passes it (a line break never does).
bool IsValidSenderEmailAddress(const std::string &address);
// An account needs at least one server; throws qv::Exception "At least one of
// the servers has to be specified." when both are empty.
void CheckEmailAccountServers(const std::string &incomingServer, const std::string &outgoingServer);

// Connects to the incoming server of serverType (1 POP3, 2 IMAP4) and logs in.
// Any other type throws qv::Exception, as do connection and login failures.
std::unique_ptr<MailSession> OpenIncomingMailSession(const std::string &server, const std::string &username,
                                                     const std::string &password, int serverType,
                                                     const NetTimeouts &timeouts = {}, AbortCheck abort = {});

} // namespace qv
