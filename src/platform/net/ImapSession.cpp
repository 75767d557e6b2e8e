#include "platform/net/ImapSession.h"

#include "platform/Exception.h"
#include "platform/net/HostPort.h"
#include "platform/net/ModifiedUtf7.h"
#include "platform/net/ProtocolText.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <strings.h>

namespace qv {

namespace {

// The message map takes four bytes a message; a count beyond this is a broken
// or hostile server, whose number must not decide how much memory is taken.
constexpr std::uint32_t MaxMessages = 1u << 24;

// What one command may receive in all, whatever it keeps: a server that
// floods without end must end. A million messages' flags or UIDs take about
// 40 MiB.
constexpr std::uint64_t MaxReplyBytes = 256 * 1024 * 1024;

// A literal is a part of its own: command() sends "{n}" and waits for the
// server's go-ahead before the bytes.
const std::string LiteralMark("\0literal", 8);

bool quotable(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// A string argument, a part of its own: quoted when it is plain ASCII,
// otherwise a literal.
std::string argument(const std::string &text)
{
    if (!quotable(text))
        return LiteralMark + text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string joinedSet(const std::vector<std::uint32_t> &uids)
{
    std::string out;
    for (std::uint32_t u : uids)
        out += (out.empty() ? "" : ",") + std::to_string(u);
    return out;
}

bool isDecimal(const ImapValue &value)
{
    return value.Type == ImapValue::Kind::Atom && !value.Text.empty() &&
           value.Text.find_first_not_of("0123456789") == std::string::npos;
}

// Digits beyond leading zeros: a number's size without reading it.
std::size_t significantDigits(const std::string &digits)
{
    return digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
}

// A decimal number of at most 32 bits, else 0. Read leniently, "5x" or "-1"
// could name another message, and so could a number beyond 32 bits cut short.
std::uint32_t numberValue(const ImapValue *value)
{
    if (!value || !isDecimal(*value) || significantDigits(value->Text) > 10)
        return 0;
    const unsigned long long number = std::stoull(value->Text);
    return number <= UINT32_MAX ? std::uint32_t(number) : 0;
}

// "* 7 FETCH (UID 9 BODY[] {1234}": the literal to come is a message's content.
bool announcesContent(const std::string &responseSoFar)
{
    if (responseSoFar.rfind("* ", 0) != 0)
        return false;
    std::size_t end = responseSoFar.rfind('{');
    if (end == std::string::npos)
        return false;
    while (end > 0 && responseSoFar[end - 1] == ' ')
        --end;
    return end >= 6 && strncasecmp(responseSoFar.c_str() + end - 6, "BODY[]", 6) == 0;
}

// The UID a FETCH response names before the literal it now announces (0
// when it is no number), or none yet: a look along the line so far that
// holds nothing, however long the line. Words at the top level of the FETCH
// list only, quoted strings and bracketed parts skipped.
std::optional<std::uint32_t> uidSoFar(const std::string &line)
{
    std::size_t i = line.find('(');
    if (i == std::string::npos)
        return std::nullopt;
    int depth = 0;
    bool uidNext = false;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            uidNext = false;
            ++i;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\')
                    ++i;
            ++i;
            uidNext = false;
        } else {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '(' && line[i] != ')') {
                const std::size_t close = line[i] == '[' ? line.find(']', i) : i;
                i = close == std::string::npos ? line.size() : close + 1;
            }
            if (depth != 1)
                continue;
            const ImapValue word{ImapValue::Kind::Atom, line.substr(start, std::min<std::size_t>(i - start, 16)), {}};
            if (uidNext)
                return numberValue(&word);
            uidNext = word.IsAtom("UID");
        }
    }
    return std::nullopt;
}

bool isFetch(const ImapResponse &r)
{
    return r.Untagged() && r.Values.size() >= 4 && r.Values[2].IsAtom("FETCH") &&
           r.Values[3].Type == ImapValue::Kind::List;
}

} // namespace

ImapSession::ImapSession(const MailLogin &login, const NetTimeouts &timeouts, AbortCheck abort)
    : connection_(ParseHostPort(login.Server, ImapDefaultPort), timeouts, std::move(abort))
{
    std::uint64_t held = 0;
    const ImapResponse greeting = response(TcpConnection::Wait::Reply, held);
    if (!greeting.Untagged() || greeting.Values.size() < 2 ||
        !(greeting.Values[1].IsAtom("OK") || greeting.Values[1].IsAtom("PREAUTH")))
        throw Exception(greeting.Untagged() && greeting.Values.size() >= 2 && greeting.Values[1].IsAtom("BYE")
                            ? greeting.TextAfter(2)
                            : "The server " + connection_.Server().Text() + " gave no IMAP greeting.");
    if (greeting.Values[1].IsAtom("PREAUTH"))
        return;
    try {
        command({"LOGIN ", argument(login.Username), " ", argument(login.Password)});
    } catch (const ServerRefusal &e) {
        throw ServerRefusal(LoginFailed(connection_.Server().Text(), HideSecret(e.what(), login.Password)));
    } catch (const Exception &e) {
        throw Exception(HideSecret(e.what(), login.Password));
    }
}

ImapResponse ImapSession::response(TcpConnection::Wait wait, std::uint64_t &held, const ImapLiteralSink *sink)
{
    try {
        return ReadImapResponse(connection_, wait, sink, held);
    } catch (...) {
        connection_.Close();
        throw;
    }
}

void ImapSession::command(const std::vector<std::string> &parts, const Untagged &each, const ImapLiteralSink *sink)
{
    exchange(parts, sink, each, {});
}

std::vector<ImapResponse> ImapSession::collect(const std::vector<std::string> &parts, const Keeps &keeps)
{
    std::vector<ImapResponse> kept;
    exchange(
        parts, nullptr,
        [&](ImapResponse &&r) {
            if (keeps(r))
                kept.push_back(std::move(r));
        },
        keeps);
    return kept;
}

void ImapSession::exchange(const std::vector<std::string> &parts, const ImapLiteralSink *sink, const Untagged &each,
                           const Keeps &keeps)
{
    if (loggedOut_)
        throw Exception("The IMAP session has ended.");
    const std::string tag = "a" + std::to_string(nextTag_++);
    std::string pending = tag + " ";
    for (const std::string &part : parts) {
        if (part.rfind(LiteralMark, 0) != 0) {
            pending += part;
            continue;
        }
        const std::string bytes = part.substr(LiteralMark.size());
        connection_.Send(pending + "{" + std::to_string(bytes.size()) + "}\r\n");
        std::uint64_t held = 0;
        const ImapResponse goAhead = response(TcpConnection::Wait::Reply, held);
        if (!goAhead.Continuation())
            throw Exception(goAhead.TextAfter(2));
        pending = bytes;
    }
    connection_.Send(pending + "\r\n");

    // What the command keeps of its responses together: a flood of small
    // ones must not take more than one large one may. The others cost nothing
    // once handled: a busy mailbox's flag changes, however many.
    std::uint64_t held = 0;
    const std::uint64_t readBefore = connection_.ReadBytes();
    // The first response starts the reply; the rest of it must keep moving.
    for (auto wait = TcpConnection::Wait::Reply;; wait = TcpConnection::Wait::Data) {
        const std::uint64_t before = held;
        ImapResponse next = response(wait, held, sink);
        if (connection_.ReadBytes() - readBefore > MaxReplyBytes) {
            connection_.Close(); // the rest of the reply would be read as replies
            throw Exception("The server " + connection_.Server().Text() + " sent more than " +
                            std::to_string(MaxReplyBytes / (1024 * 1024)) + " MiB in reply to one command.");
        }
        if (next.Untagged()) {
            if (next.Values.size() >= 2 && next.Values[1].IsAtom("BYE") && parts[0] != "LOGOUT")
                throw Exception(next.TextAfter(2));
            if (!keeps || !keeps(next))
                held = before;
            try {
                if (each)
                    each(std::move(next));
            } catch (...) {
                connection_.Close(); // the rest of the reply would be read as replies
                throw;
            }
            continue;
        }
        held = before;
        if (next.Values.empty() || next.Continuation() || next.Values[0].Text != tag)
            continue;
        if (next.Values.size() >= 2 && next.Values[1].IsAtom("OK"))
            return;
        const std::string text = next.TextAfter(2);
        throw ServerRefusal(text.empty() ? "The IMAP server refused the command." : text);
    }
}

void ImapSession::SelectMailbox(const std::string &name, bool readOnly)
{
    RefuseLineBreaks("mailbox name", name);
    uids_.clear();
    deleted_.clear();
    std::string exists = "0";
    const auto isExists = [](const ImapResponse &r) { return r.Values.size() >= 3 && r.Values[2].IsAtom("EXISTS"); };
    for (const ImapResponse &r :
         collect({readOnly ? "EXAMINE " : "SELECT ", argument(EncodeModifiedUtf7(name))}, isExists)) {
        // Read leniently, "-3" or "0x10" once passed for an empty mailbox.
        if (!isDecimal(r.Values[1]))
            throw Exception("The server " + connection_.Server().Text() +
                            " sent a message count that is no number: \"" + r.Line + "\".");
        exists = r.Values[1].Text;
    }
    if (significantDigits(exists) > 9 || std::stoul(exists) > MaxMessages)
        throw Exception("The server " + connection_.Server().Text() + " announced " + exists + " messages in \"" +
                        name + "\", more than a mailbox can hold.");
    mapUids(int(std::stoul(exists)));
}

void ImapSession::mapUids(int count)
{
    uids_.assign(std::size_t(count), 0);
    if (count == 0)
        return;
    command("FETCH 1:" + std::to_string(count) + " (UID)", [&](ImapResponse &&r) {
        if (!isFetch(r))
            return;
        const std::uint32_t number = numberValue(&r.Values[1]);
        if (number >= 1 && number <= std::uint32_t(count))
            uids_[number - 1] = numberValue(r.Values[3].Find("UID"));
    });
}

std::uint32_t ImapSession::uid(int number) const
{
    if (number < 1 || std::size_t(number) > uids_.size())
        throw Exception("There is no message " + std::to_string(number) + " in the selected mailbox.");
    const std::uint32_t u = uids_[std::size_t(number) - 1];
    if (u == 0)
        throw Exception("Message " + std::to_string(number) + " no longer exists on the server.");
    return u;
}

ImapValue ImapSession::fetch(int number, const std::string &items)
{
    const std::uint32_t u = uid(number);
    const auto ofThisMessage = [u](const ImapResponse &r) {
        return isFetch(r) && numberValue(r.Values[3].Find("UID")) == u;
    };
    std::vector<ImapResponse> kept = collect("UID FETCH " + std::to_string(u) + " " + items, ofThisMessage);
    if (!kept.empty())
        return std::move(kept.front().Values[3]);
    throw Exception("Message " + std::to_string(number) + " no longer exists on the server.");
}

MailHeader ImapSession::Header(int number)
{
    const ImapValue data = fetch(number, "(FLAGS BODY.PEEK[HEADER])");
    MailHeader header;
    if (const ImapValue *text = data.Find("BODY[HEADER]"); text && text->Type == ImapValue::Kind::String)
        header.Text = text->Text;
    if (const ImapValue *flags = data.Find("FLAGS"))
        for (const ImapValue &flag : flags->Items)
            header.Flags.push_back(flag.Text);
    return header;
}

void ImapSession::Message(int number, const MessageSink &sink)
{
    const std::uint32_t u = uid(number);
    // A server may send another message's FETCH before this one's (unsolicited,
    // or mixed up): its content is skipped, never saved as this message's.
    // Where the first content of the response now read goes: Unsure when its
    // UID comes only after the content, which the whole response then decides.
    enum class Content { None, Ours, Unsure, Skipped } current = Content::None;
    bool taken = false; // this message's content went to sink
    bool found = false; // a response for this UID came
    std::uint64_t skipped = 0; // no server sends other content unasked: it must not keep a run going
    const ImapLiteralSink content{[&](const std::string &responseSoFar) {
                                      // A second content in one response stays in memory, within the limit.
                                      if (current != Content::None || !announcesContent(responseSoFar))
                                          return false;
                                      const std::optional<std::uint32_t> said = uidSoFar(responseSoFar);
                                      current = taken || (said && *said != u) ? Content::Skipped
                                                : said                        ? Content::Ours
                                                                              : Content::Unsure;
                                      return true;
                                  },
                                  [&](std::string_view bytes) {
                                      if (current == Content::Ours || current == Content::Unsure)
                                          sink(bytes);
                                      else if ((skipped += bytes.size()) > MaxHeldReply)
                                          throw Exception("The server " + connection_.Server().Text() +
                                                          " sent more than " +
                                                          std::to_string(MaxHeldReply / (1024 * 1024)) +
                                                          " MiB in reply to one command.");
                                  }};
    command(
        "UID FETCH " + std::to_string(u) + " BODY[]",
        [&](ImapResponse &&r) {
            const Content was = std::exchange(current, Content::None);
            const bool ours = isFetch(r) && numberValue(r.Values[3].Find("UID")) == u;
            found = found || ours;
            if (was != Content::Ours && was != Content::Unsure)
                return;
            const ImapValue *body = ours ? r.Values[3].Find("BODY[]") : nullptr;
            if (!body || body->Type != ImapValue::Kind::String)
                throw Exception("The server " + connection_.Server().Text() +
                                " sent the content of another message in place of message " +
                                std::to_string(number) + ".");
            taken = true;
        },
        &content);
    if (!found)
        throw Exception("Message " + std::to_string(number) + " no longer exists on the server.");
    if (!taken)
        throw Exception("Message " + std::to_string(number) + " came without its content.");
}

void ImapSession::Delete(int number)
{
    const std::uint32_t u = uid(number);
    command("UID STORE " + std::to_string(u) + " +FLAGS.SILENT (\\Deleted)");
    deleted_.push_back(u);
}

bool ImapSession::offers(const char *capability)
{
    const auto isCapability = [](const ImapResponse &r) {
        return r.Values.size() >= 2 && r.Values[1].IsAtom("CAPABILITY");
    };
    for (const ImapResponse &r : collect("CAPABILITY", isCapability))
        for (std::size_t i = 2; i < r.Values.size(); ++i)
            if (r.Values[i].IsAtom(capability))
                return true;
    return false;
}

void ImapSession::Expunge()
{
    if (deleted_.empty())
        return;
    // Without UIDPLUS, EXPUNGE also removes what other clients flagged.
    command(offers("UIDPLUS") ? "UID EXPUNGE " + joinedSet(deleted_) : std::string("EXPUNGE"));
    deleted_.clear();
}

void ImapSession::UndoDeletions()
{
    if (deleted_.empty())
        return;
    command("UID STORE " + joinedSet(deleted_) + " -FLAGS.SILENT (\\Deleted)");
    deleted_.clear();
}

void ImapSession::Noop()
{
    command("NOOP");
}

void ImapSession::Logout()
{
    command("LOGOUT");
    loggedOut_ = true;
}

} // namespace qv
