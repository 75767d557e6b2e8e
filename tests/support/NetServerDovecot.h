#pragma once

#include "NetServer.h"

#include <string>
#include <vector>

namespace qvtest {

// dovecot serving one protocol for the one user bob, its
// maildir, logs and runtime files inside the server's folder.
//
// Messages are seeded as maildir files named in increasing order, so message
// n is the n-th one added; their maildir flags show what sessions did ("S"
// seen, "T" deleted but not expunged).
class DovecotServer : public NetServer {
public:
    enum class Protocol { Pop3, Imap };

    static constexpr const char *User = "bob";
    static constexpr const char *Password = "s3cret";

    // The password may hold anything but ":" and line breaks.
    std::string start(Protocol protocol, const std::string &password = Password);

    // Adds a message to the mailbox ("" is INBOX) as the next one in order;
    // flags are maildir flags ("S" for seen). Only while the server runs.
    void addMessage(const std::string &text, const std::string &flags = "", const std::string &mailbox = "");
    // The flags of the mailbox's messages in order; expunged ones are gone.
    std::vector<std::string> messageFlags(const std::string &mailbox = "") const;

private:
    std::filesystem::path maildir(const std::string &mailbox) const;
    int seeded_ = 0;
};

} // namespace qvtest
