#pragma once

#include "platform/net/MailSession.h"
#include "platform/net/TcpConnection.h"

namespace qv {

// POP3 over plain TCP: USER/PASS, STAT, TOP n 0, RETR, DELE, QUIT. An error
// reply ends only the command that got it: the session stays as it was, with
// its message numbers and pending deletions.
class Pop3Session final : public MailSession {
public:
    Pop3Session(const MailLogin &login, const NetTimeouts &timeouts, AbortCheck abort);

    void SelectMailbox(const std::string &name, bool readOnly) override;
    int MessageCount() override;
    MailHeader Header(int number) override;
    void Message(int number, const MessageSink &sink) override;
    void Delete(int number) override;
    void Expunge() override {}
    void UndoDeletions() override;
    void Noop() override;
    void Logout() override;

private:
    // Sends a command and reads its status line: the text after "+OK".
    std::string command(const std::string &line);
    std::string statusReply();
    // The lines of a multi-line reply up to ".", dot-unstuffed, CR LF ended.
    void multiLine(const MessageSink &sink);
    std::string numbered(const char *verb, int number) const;

    TcpConnection connection_;
    bool loggedOut_ = false;
};

} // namespace qv
