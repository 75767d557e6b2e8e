#pragma once

#include "platform/net/ImapResponse.h"
#include "platform/net/MailSession.h"
#include "platform/net/TcpConnection.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// IMAP4rev1 over plain TCP. Numbers map to the UIDs the selection found, and
// every message command is a UID command: a message another session removed
// meanwhile is an error, never a neighbour. Headers are fetched with
// BODY.PEEK, which leaves the seen flag alone; the whole message with BODY[],
// which sets it.
class ImapSession final : public MailSession {
public:
    ImapSession(const MailLogin &login, const NetTimeouts &timeouts, AbortCheck abort);

    void SelectMailbox(const std::string &name, bool readOnly) override;
    int MessageCount() override { return int(uids_.size()); }
    MailHeader Header(int number) override;
    void Message(int number, const MessageSink &sink) override;
    void Delete(int number) override;
    void Expunge() override;
    void UndoDeletions() override;
    void Noop() override;
    void Logout() override;

private:
    using Untagged = std::function<void(ImapResponse &&)>;
    // Runs a command; throws the server's text unless the tagged reply is OK.
    // Arguments are already quoted (see Argument). Each untagged response goes
    // to each as it arrives and none is kept, so a reply of one response a
    // message (a mailbox's UIDs, an expunge) takes no memory by its length.
    // An exception of each ends the session like a broken reply.
    void command(const std::vector<std::string> &parts, const Untagged &each = {},
                 const ImapLiteralSink *sink = nullptr);
    void command(const std::string &line, const Untagged &each = {}, const ImapLiteralSink *sink = nullptr)
    {
        command(std::vector<std::string>{line}, each, sink);
    }
    using Keeps = std::function<bool(const ImapResponse &)>;
    // The same, keeping the untagged responses keeps takes, together within
    // MaxHeldReply; the others are dropped as they come.
    std::vector<ImapResponse> collect(const std::vector<std::string> &parts, const Keeps &keeps);
    std::vector<ImapResponse> collect(const std::string &line, const Keeps &keeps)
    {
        return collect(std::vector<std::string>{line}, keeps);
    }
    void exchange(const std::vector<std::string> &parts, const ImapLiteralSink *sink, const Untagged &each,
                  const Keeps &keeps);
    // The next response; one broken off midway closes the connection. held:
    // see ReadImapResponse.
    ImapResponse response(TcpConnection::Wait wait, std::uint64_t &held, const ImapLiteralSink *sink = nullptr);
    // The FETCH response for one UID, or a "no longer exists" error.
    ImapValue fetch(int number, const std::string &items);
    std::uint32_t uid(int number) const;
    void mapUids(int count);
    bool offers(const char *capability);

    TcpConnection connection_;
    int nextTag_ = 1;
    bool loggedOut_ = false;
    std::vector<std::uint32_t> uids_; // uids_[n - 1] is message n's UID; 0: gone before mapping
    std::vector<std::uint32_t> deleted_;
};

} // namespace qv
