#include "platform/net/ImapSession.h"

#include "platform/Exception.h"
#include "platform/net/HostPort.h"
#include "platform/net/ModifiedUtf7.h"
#include "platform/net/ProtocolText.h"

#include <algorithm>
#include <strings.h>

namespace qv {

namespace {

// The message map takes four bytes a message; a count beyond this is a broken
// or hostile server, whose number must not decide how much memory is taken.
constexpr std::uint32_t MaxMessages = 1u << 24;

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

bool isFetch(const ImapResponse &r)
{
    return r.Untagged() && r.Values.size() >= 4 && r.Values[2].IsAtom("FETCH") &&
           r.Values[3].Type == ImapValue::Kind::List;
}

} // namespace

ImapSession::ImapSession(const MailLogin &login, const NetTimeouts &timeouts, AbortCheck abort)
    : connection_(ParseHostPort(login.Server, ImapDefaultPort), timeouts, std::move(abort))
{
    const ImapResponse greeting = response(TcpConnection::Wait::Reply);
    if (!greeting.Untagged() || greeting.Values.size() < 2 ||
        !(greeting.Values[1].IsAtom("OK") || greeting.Values[1].IsAtom("PREAUTH")))
        throw Exception(greeting.Untagged() && greeting.Values.size() >= 2 && greeting.Values[1].IsAtom("BYE")
                            ? greeting.TextAfter(2)
                            : "The server " + connection_.Server().Text() + " gave no IMAP greeting.");
    if (greeting.Values[1].IsAtom("PREAUTH"))
        return;
    try {
        command({"LOGIN ", argument(login.Username), " ", argument(login.Password)});
    } catch (const Exception &e) {
        throw Exception(HideSecret(e.what(), login.Password));
    }
}

ImapResponse ImapSession::response(TcpConnection::Wait wait, const ImapLiteralSink *sink)
{
    try {
        return ReadImapResponse(connection_, wait, sink);
    } catch (...) {
        connection_.Close();
        throw;
    }
}

std::vector<ImapResponse> ImapSession::command(const std::vector<std::string> &parts, const ImapLiteralSink *sink)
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
        const ImapResponse goAhead = response(TcpConnection::Wait::Reply);
        if (!goAhead.Continuation())
            throw Exception(goAhead.TextAfter(2));
        pending = bytes;
    }
    connection_.Send(pending + "\r\n");

    std::vector<ImapResponse> untagged;
    // The first response starts the reply; the rest of it must keep moving.
    for (auto wait = TcpConnection::Wait::Reply;; wait = TcpConnection::Wait::Data) {
        ImapResponse next = response(wait, sink);
        if (next.Values.empty() || next.Continuation())
            continue;
        if (next.Untagged()) {
            if (next.Values.size() >= 2 && next.Values[1].IsAtom("BYE") && parts[0] != "LOGOUT")
                throw Exception(next.TextAfter(2));
            untagged.push_back(std::move(next));
            continue;
        }
        if (next.Values[0].Text != tag)
            continue;
        if (next.Values.size() >= 2 && next.Values[1].IsAtom("OK"))
            return untagged;
        const std::string text = next.TextAfter(2);
        throw Exception(text.empty() ? "The IMAP server refused the command." : text);
    }
}

void ImapSession::SelectMailbox(const std::string &name, bool readOnly)
{
    RefuseLineBreaks("mailbox name", name);
    uids_.clear();
    deleted_.clear();
    std::string exists = "0";
    for (const ImapResponse &r : command({readOnly ? "EXAMINE " : "SELECT ", argument(EncodeModifiedUtf7(name))})) {
        if (r.Values.size() < 3 || !r.Values[2].IsAtom("EXISTS"))
            continue;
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
    for (const ImapResponse &r : command("FETCH 1:" + std::to_string(count) + " (UID)")) {
        if (!isFetch(r))
            continue;
        const std::uint32_t number = numberValue(&r.Values[1]);
        if (number >= 1 && number <= std::uint32_t(count))
            uids_[number - 1] = numberValue(r.Values[3].Find("UID"));
    }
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

ImapValue ImapSession::fetch(int number, const std::string &items, const ImapLiteralSink *sink)
{
    const std::uint32_t u = uid(number);
    for (ImapResponse &r : command("UID FETCH " + std::to_string(u) + " " + items, sink))
        if (isFetch(r) && numberValue(r.Values[3].Find("UID")) == u)
            return std::move(r.Values[3]);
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
    bool streamed = false;
    // The first message content goes to sink; anything else stays in memory.
    const ImapLiteralSink content{[&](const std::string &responseSoFar) {
                                      if (streamed || !announcesContent(responseSoFar))
                                          return false;
                                      streamed = true;
                                      return true;
                                  },
                                  sink};
    const ImapValue data = fetch(number, "BODY[]", &content);
    const ImapValue *body = data.Find("BODY[]");
    if (!streamed || !body || body->Type != ImapValue::Kind::String)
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
    for (const ImapResponse &r : command("CAPABILITY"))
        if (r.Values.size() >= 2 && r.Values[1].IsAtom("CAPABILITY"))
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
