#pragma once

#include "platform/net/TcpConnection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One value of an IMAP response: an atom (also NIL and bracketed parts such
// as BODY[HEADER]), a string (quoted or literal, its bytes exactly), or a
// parenthesised list.
struct ImapValue {
    enum class Kind { Atom, String, List };
    Kind Type = Kind::Atom;
    std::string Text; // atom or string
    std::vector<ImapValue> Items; // list

    bool IsAtom(const char *atom) const; // without regard to ASCII case
    // A list's value following the atom key ("UID", "FLAGS", "BODY[]"), or null.
    const ImapValue *Find(const char *key) const;
};

// One response: its values, and its text (literals left out) for messages.
struct ImapResponse {
    std::vector<ImapValue> Values;
    std::string Line;

    bool Untagged() const { return !Values.empty() && Values[0].IsAtom("*"); }
    bool Continuation() const { return !Values.empty() && Values[0].IsAtom("+"); }
    // The text after the first count words, e.g. after "a1 NO" for count 2.
    std::string TextAfter(int count) const;
};

// A literal that goes to a sink instead of memory: a message's content.
struct ImapLiteralSink {
    // Given the response up to the literal's "{n}": whether the literal goes to Write.
    std::function<bool(const std::string &responseSoFar)> Takes;
    std::function<void(std::string_view)> Write;
};

// Reads the next response, its literals included (those sink takes as empty
// strings). Wait::Reply for the first response to a command, Wait::Data for
// the ones that follow it.
//
// held counts what one command's responses take in memory. This response is
// added to it as it is read and parsed: its line, each literal and each value
// with the room the containers give it, for a value takes far more than its
// bytes on the wire. Beyond MaxHeldReply the read fails, naming the server.
// A caller that drops the response takes its part off again.
ImapResponse ReadImapResponse(TcpConnection &connection, TcpConnection::Wait wait, const ImapLiteralSink *sink,
                              std::uint64_t &held);
// Parses a response line whose literals have been read: the literal markers
// "{n}" at the given offsets of line stand for the strings in literals.
ImapResponse ParseImapResponse(const std::string &line, const std::vector<std::size_t> &literalOffsets,
                               const std::vector<std::string> &literals);

} // namespace qv
