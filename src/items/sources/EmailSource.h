#pragma once

#include "engine/JobItemThread.h"
#include "framework/mail/MailMessage.h"
#include "platform/net/MailSession.h"
#include "platform/net/NetTimeouts.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv {

// An e-mail account as an item uses it: the stored record of its key.
struct TEmailItemAccount {
    std::string Key;
    std::string Name;
    std::string IncomingServer;
    std::string IncomingUsername;
    std::string IncomingPassword;
    std::string ServerType; // "1" POP3, "2" IMAP4, as stored
    std::string OutgoingServer;
    std::string OutgoingUsername;
    std::string OutgoingPassword;
    std::string SenderEmailAddress;
    std::string SenderDisplayName;
};

// The account stored under key; nothing when no record loads there.
std::optional<TEmailItemAccount> LoadEmailAccount(const std::string &key);
// The account an item's stored reference leads to: the account stored under
// that key, else the first whose Name equals it exactly. Throws "Unknown
// e-mail account <reference>" when neither exists.
TEmailItemAccount ResolveEmailAccount(const std::string &reference);

// One text test of the e-mail source: a wildcard mask matched against the
// whole text, or a regular expression matched anywhere in it.
struct TEmailTextFilter {
    bool Enabled = false;
    std::string Pattern;
    bool CaseSensitive = false;
    bool Regex = false;

    // Off, or an empty pattern, passes every text.
    bool Passes(const std::string &text) const;
};

// The read-status test (IMAP4 only): off passes; Status "3" passes every
// message, "2" the seen ones, "1" the unseen ones, anything else none.
bool MatchesSeenFilter(const std::vector<std::string> &flags, bool enabled, const std::string &status);
// The sender test on the From address, then the subject test.
bool MatchesSenderSubjectFilter(const TMailMessage &message, const TEmailTextFilter &sender,
                                const TEmailTextFilter &subject);
// The body test on the message's plain text, else its HTML, richtext or
// enriched text.
bool MatchesBodyFilter(const TMailMessage &message, const TEmailTextFilter &body);

// The settings of an e-mail source as stored with the item, constants not
// yet expanded.
struct TEmailSourceSettings {
    std::string Account;
    // The IMAP4 mailbox to select; empty selects none.
    std::string Mailbox;
    bool StatusEnabled = false;
    std::string Status = "1";
    TEmailTextFilter Sender;
    TEmailTextFilter Subject;
    TEmailTextFilter Body;

    static TEmailSourceSettings FromValues(const TStringList &values);
};

// Source type 2: the attachments of the messages of a POP3 or IMAP4 mailbox
// that pass the status, sender, subject and body tests, saved into the
// download folder (Folder) and listed when they pass the file filter. With
// DeleteSource a message is deleted on the server once every attachment of it
// that passed the filter is complete in the download folder, and at least one
// did. A run that fails takes its deletions back.
//
// Steps: 0 "Checking e-mail account", 1 "Creating download folder",
// 2 "Connecting to mail server", 3 "Processing emails" (text "done/total"),
// 4 "Disconnecting from mail server" (always run once connected).
class TEmailSourceThread : public TSourceThread {
public:
    using TSourceThread::TSourceThread;

    // Account, Mailbox and the three patterns have their constants expanded.
    std::string Account;
    std::string Mailbox;
    bool StatusEnabled = false;
    std::string Status = "1";
    TEmailTextFilter Sender;
    TEmailTextFilter Subject;
    TEmailTextFilter Body;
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

    TEmailItemAccount account_;
    MailProtocol protocol_ = MailProtocol::Pop3;
    std::set<std::string> savedNames_;
    // The session's abort check stays quiet while the run cleans up, so an
    // aborted run can still take its deletions back.
    bool cleaningUp_ = false;
};

} // namespace qv
