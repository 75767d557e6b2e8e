/*
 * Refuses a user name or password holding line breaks, which could split a command line, then
 * opens a session of the chosen protocol. MailHeader::Seen looks for the \Seen flag, ignoring
 * case.
 */
#include "platform/net/MailSession.h"

#include "platform/Exception.h"
#include "platform/net/ImapSession.h"
#include "platform/net/Pop3Session.h"
#include "platform/net/ProtocolText.h"

#include <strings.h>

namespace qv {

bool MailHeader::Seen() const
{
    for (const std::string &flag : Flags)
        if (strcasecmp(flag.c_str(), "\\Seen") == 0)
            return true;
    return false;
}

std::unique_ptr<MailSession> OpenMailSession(MailProtocol protocol, const MailLogin &login,
                                             const NetTimeouts &timeouts, AbortCheck abort)
{
    RefuseLineBreaks("user name", login.Username);
    RefuseLineBreaks("password", login.Password);
    switch (protocol) {
    case MailProtocol::Pop3:
        return std::make_unique<Pop3Session>(login, timeouts, std::move(abort));
    case MailProtocol::Imap:
        return std::make_unique<ImapSession>(login, timeouts, std::move(abort));
    }
    // Reached only for a value outside the enum, such as MailProtocol(3).
    throw Exception("Unknown incoming mail server type " + std::to_string(int(protocol)) + ".");
}

} // namespace qv
