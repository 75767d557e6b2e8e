#pragma once

#include "engine/JobItemThread.h"
#include "framework/mail/MailMessage.h"
#include "items/accounts/EmailAccount.h"
#include "items/accounts/MessageFilters.h"
#include "platform/net/MailSession.h"
#include "platform/net/NetTimeouts.h"

#include <set>
#include <string>
#include <vector>

namespace qv {

// The settings of an e-mail source as stored with the item, constants not
// yet expanded.
struct TEmailSourceSettings {
    std::string Account;
    // The IMAP4 mailbox to select; empty selects none.
    std::string Mailbox;
    bool StatusEnabled = false;
    std::string Status = "1";
    TMessagePattern Sender;
    TMessagePattern Subject;
    TMessagePattern Body;

    static TEmailSourceSettings FromValues(const TStringList &values);
};

// Source type 2: the attachments of the messages of a POP3 or IMAP4 mailbox
// that pass the status, sender, subject and body tests, saved into the
// download folder (Folder) and listed when they pass the file filter. With
// DeleteSource a message is deleted on the server once every attachment of it
// that passed the filter is complete in the download folder, and at least one
// did. A run that fails takes its deletions back (an IMAP connection that broke
// leaves them flagged, or perhaps expunged when it broke after the expunge was
// sent) and logs which.
//
// Steps: 0 "Checking e-mail account", 1 "Creating download folder",
// 2 "Connecting to mail server", 3 "Processing emails" (text "done/total"),
// 4 "Disconnecting from mail server" (always run once connected).
//
// The settings it holds have Account, Mailbox and the three patterns with
// their constants expanded.
class TEmailSourceThread : public TSourceThread, public TEmailSourceSettings {
public:
    using TSourceThread::TSourceThread;

    // Limits for the mail session (tests shorten them).
    NetTimeouts Timeouts;

    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;

    void Setup(const std::string &downloadFolder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, const TEmailSourceSettings &settings);

    // "<date and time>" "<subject>" from "<address>", naming a message in log lines.
    static std::string DescribeMessage(const TMailMessage &message);

private:
    void connectedWork(MailSession &session, const std::string &tempFolder, int &step);
    void processMessages(MailSession &session, const std::string &tempFolder);
    // True when the message was marked for deletion.
    bool processMessage(MailSession &session, int number, const std::string &tempFolder);
    // Logs out; after a failure it first takes back the deletions and lets
    // no error of its own hide the one that ended the run.
    void disconnect(MailSession &session, bool completed);
    bool imap() const { return account_.ServerType == int(MailProtocol::Imap); }

    TEmailAccountData account_;
    std::set<std::string> savedNames_;
    // The session's abort check stays quiet while the run cleans up, so an
    // aborted run can still take its deletions back.
    bool cleaningUp_ = false;
    // Deletions not yet carried out: a failed run says whether it took them back.
    bool deletedAny_ = false;
    // An IMAP expunge is sent and not yet answered.
    bool expunging_ = false;
};

} // namespace qv
