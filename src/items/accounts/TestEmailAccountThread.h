#pragma once

#include "items/accounts/AccountTestThread.h"

#include <string>
#include <vector>

namespace qv {

struct TMailMessage;

// The e-mail account test: logs in to the incoming server and asks it
// something harmless (POP3 STAT, IMAP4 NOOP), then sends a test message
// through the outgoing server; each half only when its server is filled, and
// the outgoing half only when the incoming one passed.
class TTestEmailAccountThread : public TAccountTestThread {
public:
    static constexpr const char *Caption = "Testing e-mail account";
    // The window's rows for the halves that will run, in order.
    static std::vector<std::string> Steps(bool incoming, bool outgoing);

    std::string IncomingServer;
    std::string IncomingUsername;
    std::string IncomingPassword;
    int ServerType = 1;
    std::string OutgoingServer;
    std::string OutgoingUsername;
    std::string OutgoingPassword;
    std::string Recipient; // as typed: one or more addresses
    std::string SenderEmailAddress;
    std::string SenderDisplayName;

    void Execute() override;
    // The message the outgoing half sends.
    TMailMessage TestMessage() const;

private:
    void testIncoming(int &step);
    void testOutgoing(int &step);
};

} // namespace qv
