#pragma once

#include "platform/net/NetTimeouts.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A reply kept in memory (a header block; what an IMAP command keeps of its
// responses together, each value and literal at what it takes in memory) is
// refused beyond this: header blocks take kilobytes, and a broken or hostile
// server must not decide how much memory a run takes. A whole message is
// never kept: it goes to a MessageSink.
constexpr std::size_t MaxHeldReply = 16 * 1024 * 1024;

// Takes a message's bytes piece by piece as they arrive.
using MessageSink = std::function<void(std::string_view bytes)>;

// The incoming mail protocols, numbered as an e-mail account's ServerType.
enum class MailProtocol { Pop3 = 1, Imap = 2 };

struct MailLogin {
    std::string Server; // "host[:port]"; ports 110 (POP3) and 143 (IMAP) by default
    std::string Username;
    std::string Password;
};

struct MailHeader {
    // The header block as the server sent it, CR LF line ends, blank line included.
    std::string Text;
    // IMAP: the message's flags ("\Seen", "\Answered", ...); POP3 has none.
    std::vector<std::string> Flags;

    bool Seen() const;
};

// One logged-in session with a POP3 or IMAP server over plain TCP.
//
// Messages are numbered 1 to MessageCount() as the mailbox stood at login
// (POP3) or selection (IMAP). A number keeps naming the same message for the
// whole session, also when another session removes messages meanwhile: IMAP
// works through the UIDs behind the numbers, so a vanished message is an
// error and never another message. There is never a reconnect inside a
// session. Failures are qv::Exception carrying the server's own text;
// passwords and the protocol exchange never reach a message.
class MailSession {
public:
    // Closes the connection without logging out: pending POP3 deletions are
    // not committed, IMAP messages stay flagged but not expunged.
    virtual ~MailSession() = default;

    // IMAP: SELECT the mailbox (EXAMINE when readOnly); its messages are the
    // ones numbered from then on. Before a selection there are none. POP3 has
    // no mailboxes and refuses.
    virtual void SelectMailbox(const std::string &name, bool readOnly = false) = 0;
    // POP3: asks the server (STAT). IMAP: the count the selection reported.
    virtual int MessageCount() = 0;
    // The header block without marking the message seen; IMAP adds the flags.
    virtual MailHeader Header(int number) = 0;
    // The whole message, handed to sink as it arrives. IMAP marks it seen, as
    // reading it in a mail program does. An exception of sink ends the
    // session like a broken connection.
    virtual void Message(int number, const MessageSink &sink) = 0;
    // Marks the message for deletion. POP3 removes it at a successful Logout,
    // IMAP at Expunge.
    virtual void Delete(int number) = 0;
    // IMAP: removes the messages this session marked (only those when the
    // server offers UIDPLUS). POP3: nothing, Logout commits.
    virtual void Expunge() = 0;
    // Takes back the deletions not yet committed (POP3 RSET; IMAP clears the
    // deleted flag this session set).
    virtual void UndoDeletions() = 0;
    // A harmless round trip (NOOP) that shows the session still works.
    virtual void Noop() = 0;
    // Ends the session (POP3 QUIT, IMAP LOGOUT). A POP3 server that answers
    // QUIT with an error has not committed the deletions: that throws.
    virtual void Logout() = 0;
};

// Connects and logs in. Host, user and password holding CR, LF or NUL are
// refused before anything is sent.
std::unique_ptr<MailSession> OpenMailSession(MailProtocol protocol, const MailLogin &login,
                                             const NetTimeouts &timeouts = {}, AbortCheck abort = {});

} // namespace qv
