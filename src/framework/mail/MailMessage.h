#pragma once

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// One mailbox: an optional display name and the address itself.
struct TMailAddress {
    std::string Name;
    std::string Address;

    bool Empty() const { return Address.empty(); }
    bool operator==(const TMailAddress &) const = default;
};
using TMailAddressList = std::vector<TMailAddress>;

// An address list as users type it: entries separated by "," or ";", each a bare
// address, "Name <address>" or "\"Name\" <address>". Empty entries are dropped.
TMailAddressList ParseAddressList(const std::string &text);

enum class TMailPartKind { Text, Attachment };

// The most of a received text part that is kept (16 MiB): a server must not
// make a run hold a body of the size it chooses, and text serves only the body
// filter, which sees the start of a longer part.
constexpr std::size_t MaxMailText = 16 * 1024 * 1024;

// One part of a message. Text parts carry their content; attachment parts carry
// the file that holds theirs (read when a message is sent, written when one is
// parsed).
struct TMailPart {
    TMailPartKind Kind = TMailPartKind::Text;
    // The Content-Type header as the message gives it ("text/plain; charset=utf-8").
    std::string ContentType;
    // Text parts: the content, converted to UTF-8. A received part keeps its
    // first MaxMailText bytes at most (never a split character; the rest is
    // never read), so a body filter sees only the start of a longer one.
    std::string Text;
    // Attachments: the name the message gives the file (may be empty; never
    // trusted as a path).
    std::string FileName;
    // Attachments: the file holding the content.
    std::string StoredPathName;
};

// A mail message of our own, shared by sending and receiving code, independent of
// the MIME library underneath.
struct TMailMessage {
    TMailAddress From;
    TMailAddress Sender;
    TMailAddressList To;
    TMailAddressList CC;
    // Only ever used for the envelope: a formatted message never shows it.
    TMailAddressList BCC;
    std::string Subject;
    // Seconds since the epoch; a message built without a date is sent with the
    // current time.
    std::optional<std::time_t> Date;
    // The text of a message without parts (received: bounded as a part's Text
    // is). When a message with parts is formatted, a non-empty Body becomes its
    // first, plain text part.
    std::string Body;
    std::vector<TMailPart> Parts;
    // Every other header of the message (Message-Id, Reply-To, X-...), values
    // decoded to UTF-8.
    std::vector<std::pair<std::string, std::string>> Headers;

    // Adds an attachment part for a file; the file is read only when the message
    // is formatted.
    void AddAttachment(const std::filesystem::path &file);
    bool HasAttachment() const;
    // Every envelope recipient: To, then CC, then BCC.
    std::vector<std::string> RecipientAddresses() const;
};

// Writes the message as sent over SMTP: CR LF line ends, UTF-8 text, non-ASCII
// header words and attachment names encoded, no Bcc header. Throws qv::Exception
// when an attachment file cannot be read.
void WriteMailMessage(const TMailMessage &message, std::FILE *out);
std::string FormatMailMessage(const TMailMessage &message);

// Reads a message (or just its header block). Every attachment's content is saved
// to a new file in attachmentFolder, named in StoredPathName. Throws
// qv::Exception when the text is no message or a file cannot be written; files
// already written for it are then removed.
TMailMessage ParseMailMessage(std::string_view raw, const std::filesystem::path &attachmentFolder);
// The same for a message in a file, read as a stream: attachments go from
// the file to theirs without the message ever being held in memory (text
// parts are, as their Text, up to MaxMailText).
TMailMessage ParseMailMessageFile(const std::filesystem::path &file, const std::filesystem::path &attachmentFolder);

} // namespace qv
