/*
 * Serves POP3 or IMAP from a thread in the test process, one client at a time, answering as
 * Options dictates: scripted replies, stalls, drips, drops, floods and generated large messages.
 * The constructor binds a loopback port and starts serve(), which accepts each client and runs a
 * Connection that reads CRLF lines, records each verb and dispatches it. Large attachments are
 * base64 of patternBytes, so patternMismatch can check a downloaded copy byte by byte. mutex_
 * guards commands_ and the stop flag that pause() waits on; the destructor wakes pauses and shuts
 * both sockets before joining.
 */
#include "NetServerScriptedMail.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qvtest {

namespace {

// Mixes a 64-bit value into a scattered one; equal inputs give equal outputs, so any block of
// pattern bytes can be recreated from its index alone.
std::uint64_t splitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Base64 lines of 76 characters: 57 bytes each.
constexpr std::size_t LineBytes = 57;

// Each 3 input bytes become 4 digits; a last group of 1 or 2 bytes is padded with "=", so 2 bytes
// give 3 digits and one "=".
std::string base64(const char *data, std::size_t count)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < count; i += 3) {
        std::uint32_t group = std::uint32_t(static_cast<unsigned char>(data[i])) << 16;
        if (i + 1 < count)
            group |= std::uint32_t(static_cast<unsigned char>(data[i + 1])) << 8;
        if (i + 2 < count)
            group |= static_cast<unsigned char>(data[i + 2]);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += i + 1 < count ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < count ? digits[group & 63] : '=';
    }
    return out;
}

const std::string LargeHead = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: large\r\n"
                              "Date: Mon, 07 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
                              "--b0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello.\r\n";
const std::string LargeMiddle = "--b0\r\nContent-Type: application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename=\"large.bin\"\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n";
const std::string LargeTail = "--b0--\r\n";

// A message as its fixed start, the generated text lines, a fixed middle, the
// generated base64 lines and its fixed end.
struct Pieces {
    std::string head;
    std::uint64_t textLines = 0;
    std::string middle;
    std::uint64_t generated = 0;
    std::string tail;

    // A message without generated text or attachment bytes is sent as its literal text in head;
    // otherwise the fixed large layout is used and textLines rounds up, so any textBytes above 0
    // gives at least one whole line.
    explicit Pieces(const ScriptedMailServer::Message &message)
    {
        if (message.attachmentBytes == 0 && message.textBytes == 0) {
            head = message.text;
            return;
        }
        const std::uint64_t lineSize = ScriptedMailServer::GeneratedTextLine.size();
        head = LargeHead;
        textLines = (message.textBytes + lineSize - 1) / lineSize;
        middle = LargeMiddle;
        generated = message.attachmentBytes;
        tail = LargeTail;
    }

    std::uint64_t size() const
    {
        // Each full 57-byte group is 76 digits plus CRLF, 78 bytes; a remainder gives 4 digits per
        // started triple plus CRLF. Example: 60 bytes give 78 + 4 + 2 = 84. The count is of
        // unstuffed bytes.
        const std::uint64_t rest = generated % LineBytes;
        return head.size() + textLines * ScriptedMailServer::GeneratedTextLine.size() + middle.size() +
               generated / LineBytes * 78 + (rest ? 4 * ((rest + 2) / 3) + 2 : 0) + tail.size();
    }

    // For the large layout, the header ends at LargeHead's first blank line, which is kept.
    std::string header() const { return head.substr(0, head.find("\r\n\r\n") + 4); }

    // Hands the message on in pieces of about 64 KiB; stops when emit says no.
    bool emit(bool dotStuffed, const std::function<bool(const std::string &)> &send) const
    {
        // Parts go out in order and the chain stops at the first send that returns false; only the
        // fixed parts need stuffing.
        return send(dotStuffed ? stuffed(head) : head) && emitText(send) &&
               send(dotStuffed ? stuffed(middle) : middle) && emitAttachment(send) &&
               send(dotStuffed ? stuffed(tail) : tail);
    }

    // The text lines never begin with a dot.
    bool emitText(const std::function<bool(const std::string &)> &send) const
    {
        // Whole lines per piece, so a piece is at most 64 KiB.
        const std::uint64_t perPiece = 64 * 1024 / ScriptedMailServer::GeneratedTextLine.size();
        std::string piece;
        for (std::uint64_t at = 0; at < textLines; at += perPiece) {
            piece.clear();
            for (std::uint64_t line = at; line < std::min(textLines, at + perPiece); ++line)
                piece += ScriptedMailServer::GeneratedTextLine;
            if (!send(piece))
                return false;
        }
        return true;
    }

    bool emitAttachment(const std::function<bool(const std::string &)> &send) const
    {
        // The buffer holds exactly 1024 lines of input, so every chunk but the last is whole lines
        // and no base64 line spans two sends; this keeps the output equal to size().
        char bytes[LineBytes * 1024];
        for (std::uint64_t at = 0; at < generated;) {
            const std::size_t count = std::size_t(std::min<std::uint64_t>(sizeof bytes, generated - at));
            // Offsets are absolute, so the decoded attachment equals the pattern from offset 0.
            patternBytes(at, bytes, count);
            std::string lines;
            for (std::size_t line = 0; line < count; line += LineBytes)
                lines += base64(bytes + line, std::min(LineBytes, count - line)) + "\r\n";
            if (!send(lines))
                return false;
            at += count;
        }
        return true;
    }

    // POP3 doubles a dot that begins a line; base64 lines never begin with one.
    static std::string stuffed(const std::string &text)
    {
        std::string out;
        bool lineStart = true;
        for (char c : text) {
            // Text that starts with a dot is doubled too, since lineStart begins true: ".x\r\n.y"
            // becomes "..x\r\n..y".
            if (lineStart && c == '.')
                out += '.';
            out += c;
            lineStart = c == '\n';
        }
        return out;
    }
};

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        // Splits on single spaces: two spaces in a row give an empty word, a trailing space gives
        // none, and an empty line gives no words.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool begins(const std::string &text, const std::string &start)
{
    // An empty start never matches, so an unset trigger option stays off.
    return !start.empty() && text.rfind(start, 0) == 0;
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The byte at offset o is byte o % 8, low byte first, of splitMix(o / 8), so the result does not
// depend on how a range is split; offset 10 with count 3 takes bytes 2 to 4 of block 1.
void patternBytes(std::uint64_t offset, char *out, std::size_t count)
{
    for (std::size_t i = 0; i < count;) {
        const std::uint64_t at = offset + i;
        const std::uint64_t block = splitMix(at / 8);
        for (unsigned byte = unsigned(at % 8); byte < 8 && i < count; ++byte, ++i)
            out[i] = char(block >> (byte * 8));
    }
}

// Returns the first offset where the file differs from the pattern, size when the file is longer,
// its length when shorter, and -1 on an exact match.
std::int64_t patternMismatch(const std::filesystem::path &file, std::uint64_t size)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> got(1 << 20), expected(1 << 20);
    std::uint64_t at = 0;
    while (in) {
        in.read(got.data(), std::streamsize(got.size()));
        const std::size_t count = std::size_t(in.gcount());
        // Clamping at to size keeps the subtraction from wrapping once the file runs past size.
        const std::size_t compared = std::size_t(std::min<std::uint64_t>(count, size - std::min(at, size)));
        patternBytes(at, expected.data(), compared);
        for (std::size_t i = 0; i < compared; ++i)
            if (got[i] != expected[i])
                return std::int64_t(at + i);
        if (compared < count)
            return std::int64_t(at + compared);
        at += count;
    }
    return at == size ? -1 : std::int64_t(at);
}

// Multi-byte characters, so that a cut can fall inside one.
const std::string ScriptedMailServer::GeneratedTextLine =
    "Grüße aus dem Posteingang: eine lange Zeile Text für den Körper – Zeile.\r\n";

// The unstuffed bytes a client should hold after a download; for a large message its length equals
// Pieces::size().
std::string ScriptedMailServer::MessageText(const Message &message)
{
    std::string text;
    Pieces(message).emit(false, [&](const std::string &piece) {
        text += piece;
        return true;
    });
    return text;
}

// One client's session: commands in, replies out as the options say.
class ScriptedMailServer::Connection {
public:
    // options_ refers to the server's own Options, which live as long as the server.
    Connection(ScriptedMailServer &server, int fd) : server_(server), options_(server.options_), fd_(fd) {}

    void run()
    {
        if (!reply(options_.protocol == Protocol::Pop3 ? "+OK ready\r\n" : "* OK ready\r\n"))
            return;
        for (std::string line; readLine(line);) {
            const std::vector<std::string> w = words(line);
            if (w.empty())
                continue;
            const bool imap = options_.protocol == Protocol::Imap;
            // An IMAP line starts with a tag, so the verb is its second word.
            verb_ = upper(imap ? (w.size() > 1 ? w[1] : "") : w[0]);
            server_.record(verb_);
            // Drops the tag and its space, so "a1 FETCH 1" gives "FETCH 1"; min covers a line that
            // is only a tag.
            const std::string command = imap ? line.substr(std::min(line.size(), w[0].size() + 1)) : line;
            // A stall is sticky: from that command on, no reply is sent while commands are still
            // read and recorded. A drip applies to one command.
            stalled_ = stalled_ || begins(command, options_.stallAt);
            dripping_ = begins(command, options_.dripAt);
            firstLineSent_ = false;
            if (options_.onCommand)
                options_.onCommand(command);
            // The command is already recorded when a drop ends the session without a reply.
            if (begins(command, options_.dropAt))
                return;
            // The flood goes out before the command's normal reply.
            if (begins(command, options_.flood.at) && !flood())
                return;
            if (!(imap ? imapCommand(w) : pop3Command(w)))
                return;
        }
    }

private:
    bool readLine(std::string &line)
    {
        for (;;) {
            // Only CRLF ends a line; a bare LF stays inside it.
            const std::size_t end = pending_.find("\r\n");
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            // End of stream or an error, including the shutdown from the destructor, ends the
            // session; an unfinished last line is dropped.
            if (got <= 0)
                return false;
            pending_.append(chunk, std::size_t(got));
        }
    }

    bool sendAll(const char *data, std::size_t count)
    {
        while (count > 0) {
            // MSG_NOSIGNAL turns a gone client into an error rather than SIGPIPE; EINTR is
            // retried.
            const ssize_t sent = ::send(fd_, data, count, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            count -= std::size_t(sent);
        }
        return true;
    }

    // False once the client is gone or the server stops.
    bool reply(const std::string &bytes)
    {
        // A stalled session claims success so the command loop keeps going.
        if (stalled_)
            return true;
        if (!dripping_)
            return sendAll(bytes.data(), bytes.size());
        std::size_t at = 0;
        if (options_.dripAfterFirstLine && !firstLineSent_) {
            // With dripAfterFirstLine, the first line of a command's first reply goes out at once;
            // text without a line break goes out whole.
            at = std::min(bytes.find('\n'), bytes.size() - 1) + 1;
            firstLineSent_ = true;
            if (!sendAll(bytes.data(), at))
                return false;
        }
        for (; at < bytes.size(); ++at)
            if (!server_.pause(options_.dripInterval) || !sendAll(bytes.data() + at, 1))
                return false;
        return true;
    }

    bool flood()
    {
        const Options::Flood &f = options_.flood;
        if (!reply(f.head))
            return false;
        std::string piece;
        while (piece.size() < 64 * 1024)
            piece += f.line;
        // Pieces are trimmed so exactly f.bytes follow the head, even if the last line is cut;
        // 100000 bytes go as one full piece and then the rest.
        for (std::uint64_t sent = 0; sent < f.bytes; sent += piece.size())
            if (!reply(piece.substr(0, std::size_t(std::min<std::uint64_t>(piece.size(), f.bytes - sent)))))
                return false;
        return reply(f.tail);
    }

    const Message *message(const std::string &number) const
    {
        // Message numbers are 1-based; text that is not a number gives 0, and 0 or a number past
        // the end gives null.
        const long n = std::strtol(number.c_str(), nullptr, 10);
        return n >= 1 && std::size_t(n) <= options_.messages.size() ? &options_.messages[std::size_t(n) - 1] : nullptr;
    }

    bool pop3Command(const std::vector<std::string> &w)
    {
        // A scripted reply for the verb replaces all built-in handling.
        if (const auto scripted = options_.script.find(verb_); scripted != options_.script.end())
            return reply(scripted->second);
        if (verb_ == "STAT") {
            std::uint64_t total = 0;
            for (const Message &m : options_.messages)
                total += Pieces(m).size();
            return reply("+OK " + std::to_string(options_.messages.size()) + " " + std::to_string(total) + "\r\n");
        }
        if (verb_ == "TOP" || verb_ == "RETR") {
            const Message *m = message(w.size() > 1 ? w[1] : "");
            if (!m)
                return reply("-ERR no such message\r\n");
            const Pieces pieces(*m);
            if (verb_ == "TOP")
                return reply("+OK\r\n" + Pieces::stuffed(pieces.header()) + ".\r\n");
            return reply("+OK\r\n") &&
                   pieces.emit(true, [this](const std::string &piece) { return reply(piece); }) && reply(".\r\n");
        }
        const bool more = reply("+OK\r\n");
        // Unknown POP3 verbs get +OK; QUIT ends the session after its reply.
        return more && verb_ != "QUIT";
    }

    bool imapCommand(const std::vector<std::string> &w)
    {
        const std::string done = w[0] + " OK done\r\n";
        // Scripted IMAP text is followed by the tagged OK.
        if (const auto scripted = options_.script.find(verb_); scripted != options_.script.end())
            return reply(scripted->second + done);
        const std::string count = std::to_string(options_.messages.size());
        if (verb_ == "SELECT" || verb_ == "EXAMINE")
            return reply("* " + count + " EXISTS\r\n" + done);
        if (verb_ == "FETCH") {
            std::string lines;
            // Every message is listed with a UID equal to its number, whatever the request asks
            // for.
            for (std::size_t n = 1; n <= options_.messages.size(); ++n)
                lines += "* " + std::to_string(n) + " FETCH (UID " + std::to_string(n) + ")\r\n";
            return reply(lines + done);
        }
        if (verb_ == "CAPABILITY")
            return reply("* CAPABILITY IMAP4rev1 UIDPLUS\r\n" + done);
        // LOGOUT replies and then returns false to end the session.
        if (verb_ == "LOGOUT")
            return reply("* BYE\r\n" + done) && false;
        if (verb_ == "UID" && w.size() > 3 && upper(w[2]) == "FETCH")
            return uidFetch(w[3], upper(line(w, 4))) && reply(done);
        return reply(done);
    }

    static std::string line(const std::vector<std::string> &w, std::size_t from)
    {
        std::string out;
        for (std::size_t i = from; i < w.size(); ++i)
            out += (out.empty() ? "" : " ") + w[i];
        return out;
    }

    bool uidFetch(const std::string &uid, const std::string &items)
    {
        const Message *m = message(uid);
        // An unknown UID sends no untagged response; the caller still sends the tagged OK.
        if (!m)
            return true;
        const Pieces pieces(*m);
        const std::string start = "* " + uid + " FETCH (UID " + uid;
        if (items.find("BODY.PEEK[HEADER]") != std::string::npos) {
            const std::string header = pieces.header();
            return reply(start + " FLAGS () BODY[HEADER] {" + std::to_string(header.size()) + "}\r\n" + header +
                         ")\r\n");
        }
        // The literal's size comes from Pieces::size(), which matches the unstuffed emit.
        return reply(start + " BODY[] {" + std::to_string(pieces.size()) + "}\r\n") &&
               pieces.emit(false, [this](const std::string &piece) { return reply(piece); }) && reply(")\r\n");
    }

    ScriptedMailServer &server_;
    const Options &options_;
    int fd_;
    std::string pending_;
    std::string verb_;
    bool stalled_ = false;
    bool dripping_ = false;
    bool firstLineSent_ = false;
};

ScriptedMailServer::ScriptedMailServer(Options options) : options_(std::move(options))
{
    // The address's port stays 0, so bind takes a free port and getsockname reads it back.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error(std::string("scripted mail server: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
    // The thread starts last, after port_ is known.
    thread_ = std::thread([this] { serve(); });
}

ScriptedMailServer::~ScriptedMailServer()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Setting the flag under the mutex means a pause already waiting cannot miss the notify.
        stopping_ = true;
    }
    stopped_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    // Shutting down the listener makes accept fail and shutting down the client makes its read or
    // send fail, so serve() returns and join does not block.
    if (const int client = client_.load(); client >= 0)
        ::shutdown(client, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

void ScriptedMailServer::serve()
{
    // Connections are served one after another; a second client waits in the backlog until the
    // first ends.
    while (!stopping_) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // client_ is published so the destructor can shut this socket down.
        client_ = fd;
        // stopping_ is checked again since stopping may have begun during accept.
        if (!stopping_)
            Connection(*this, fd).run();
        client_ = -1;
        ::close(fd);
    }
}

// Every command's upper-cased verb is kept, including unknown and dropped ones.
void ScriptedMailServer::record(const std::string &verb)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(verb);
}

std::vector<std::string> ScriptedMailServer::commands() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

bool ScriptedMailServer::pause(std::chrono::milliseconds interval)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // True once the full interval has passed, false as soon as the server is stopping.
    return !stopped_.wait_for(lock, interval, [this] { return stopping_.load(); });
}

} // namespace qvtest
