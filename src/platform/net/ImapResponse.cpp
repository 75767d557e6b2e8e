#include "platform/net/ImapResponse.h"

#include "platform/Exception.h"
#include "platform/net/MailSession.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace qv {

namespace {

// Real responses nest lists a few levels deep; a line of a million "(" from a
// broken or hostile server must not run the parser's recursion off the stack.
constexpr int MaxNesting = 100;

// What holding a response takes in memory, against a limit: thrown as
// OverLimit once passed.
struct OverLimit {};

class HeldBytes {
public:
    HeldBytes(std::uint64_t &count, std::uint64_t limit) : count_(count), limit_(limit) {}

    void Add(std::uint64_t bytes)
    {
        count_ += bytes;
        if (count_ > limit_)
            throw OverLimit{};
    }
    // A container's growth: the room it now has beyond what it had.
    template <typename Element> void Grown(std::size_t roomBefore, std::size_t roomAfter)
    {
        Add(std::uint64_t(roomAfter - roomBefore) * sizeof(Element));
    }

private:
    std::uint64_t &count_;
    std::uint64_t limit_;
};

// The memory a string's text takes beside the string: none while it fits
// inside it, else its room and the allocator's bookkeeping.
std::uint64_t textBytes(std::size_t room)
{
    static const std::size_t inside = std::string().capacity();
    return room > inside ? room + 1 + 16 : 0;
}

// Lenient: free text in status lines may hold stray brackets and quotes, so
// nothing here throws (but OverLimit); callers check the shape of what they
// look at. The literals are moved into the values.
class Parser {
public:
    Parser(const std::string &line, const std::vector<std::size_t> &offsets, std::vector<std::string> &literals,
           HeldBytes *held)
        : s_(line), offsets_(offsets), literals_(literals), held_(held)
    {
    }

    std::vector<ImapValue> sequence(bool inList)
    {
        std::vector<ImapValue> out;
        for (;;) {
            while (i_ < s_.size() && s_[i_] == ' ')
                ++i_;
            if (i_ >= s_.size())
                return out;
            const char c = s_[i_];
            if (c == ')' && inList) {
                ++i_;
                return out;
            }
            if (c == '(' && depth_ < MaxNesting) {
                ++i_;
                ImapValue list;
                list.Type = ImapValue::Kind::List;
                ++depth_;
                list.Items = sequence(true);
                --depth_;
                add(out, std::move(list));
            } else if (c == '"') {
                add(out, quoted());
            } else if (c == '{' && literalHere()) {
                // Its text was counted as it was read.
                add(out, {ImapValue::Kind::String, std::move(literals_[next_++]), {}});
                const auto close = s_.find('}', i_);
                i_ = close == std::string::npos ? s_.size() : close + 1;
            } else {
                add(out, atom(inList));
            }
        }
    }

private:
    void add(std::vector<ImapValue> &out, ImapValue value)
    {
        const std::size_t room = out.capacity();
        out.push_back(std::move(value));
        if (held_)
            held_->Grown<ImapValue>(room, out.capacity());
    }

    void count(const std::string &text)
    {
        if (held_)
            held_->Add(textBytes(text.capacity()));
    }

    bool literalHere()
    {
        while (next_ < offsets_.size() && offsets_[next_] < i_)
            ++next_;
        return next_ < offsets_.size() && offsets_[next_] == i_ && next_ < literals_.size();
    }

    ImapValue quoted()
    {
        ImapValue value{ImapValue::Kind::String, {}, {}};
        for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
            if (s_[i_] == '\\' && i_ + 1 < s_.size())
                ++i_;
            value.Text += s_[i_];
        }
        ++i_;
        count(value.Text);
        return value;
    }

    ImapValue atom(bool inList)
    {
        const std::size_t start = i_;
        while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '(' && !(s_[i_] == ')' && inList)) {
            if (s_[i_] == '[') {
                const auto close = s_.find(']', i_);
                i_ = close == std::string::npos ? s_.size() : close + 1;
            } else {
                ++i_;
            }
        }
        if (i_ == start) // a "(" or ")" no rule took: keep it as text
            ++i_;
        ImapValue value{ImapValue::Kind::Atom, s_.substr(start, i_ - start), {}};
        count(value.Text);
        return value;
    }

    const std::string &s_;
    const std::vector<std::size_t> &offsets_;
    std::vector<std::string> &literals_;
    HeldBytes *held_;
    std::size_t i_ = 0;
    std::size_t next_ = 0;
    int depth_ = 0;
};

// The size of a literal announced at the end of a line ("{n}" or "{n+}"), or -1.
long long announcedLiteral(const std::string &part, std::size_t &open)
{
    if (part.empty() || part.back() != '}')
        return -1;
    open = part.rfind('{');
    if (open == std::string::npos)
        return -1;
    std::string digits = part.substr(open + 1, part.size() - open - 2);
    if (!digits.empty() && digits.back() == '+')
        digits.pop_back();
    if (digits.empty() || digits.size() > 18)
        return -1;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
    return std::stoll(digits);
}

} // namespace

bool ImapValue::IsAtom(const char *atom) const
{
    return Type == Kind::Atom && strcasecmp(Text.c_str(), atom) == 0;
}

const ImapValue *ImapValue::Find(const char *key) const
{
    for (std::size_t i = 0; i + 1 < Items.size(); i += 2)
        if (Items[i].IsAtom(key))
            return &Items[i + 1];
    return nullptr;
}

std::string ImapResponse::TextAfter(int count) const
{
    std::size_t at = 0;
    for (int word = 0; word < count && at != std::string::npos; ++word) {
        at = Line.find(' ', at);
        if (at != std::string::npos)
            at = Line.find_first_not_of(' ', at);
    }
    return at == std::string::npos ? std::string() : Line.substr(at);
}

ImapResponse ParseImapResponse(const std::string &line, const std::vector<std::size_t> &literalOffsets,
                               const std::vector<std::string> &literals)
{
    std::vector<std::string> own = literals;
    Parser parser(line, literalOffsets, own, nullptr);
    return {parser.sequence(false), line};
}

ImapResponse ReadImapResponse(TcpConnection &connection, TcpConnection::Wait wait, const ImapLiteralSink *sink,
                              std::uint64_t &held)
{
    const bool alone = held == 0;
    HeldBytes counted(held, MaxHeldReply);
    try {
        // The response itself, in a caller's list of them.
        counted.Add(2 * sizeof(ImapResponse));
        std::string line;
        std::vector<std::size_t> offsets;
        std::vector<std::string> literals;
        for (;;) {
            const std::string part = connection.ReadLine(wait);
            wait = TcpConnection::Wait::Data;
            const std::size_t base = line.size();
            const std::size_t lineRoom = line.capacity();
            line += part;
            counted.Add(textBytes(line.capacity()) - textBytes(lineRoom));
            std::size_t open = 0;
            const long long size = announcedLiteral(part, open);
            if (size < 0)
                break;
            const std::size_t offsetsRoom = offsets.capacity();
            offsets.push_back(base + open);
            counted.Grown<std::size_t>(offsetsRoom, offsets.capacity());
            const std::size_t literalsRoom = literals.capacity();
            if (sink && sink->Takes(line)) {
                connection.ReadTo(std::uint64_t(size), sink->Write);
                literals.emplace_back();
            } else {
                // Before reading: a size announced is no size received.
                counted.Add(textBytes(std::size_t(size)));
                literals.push_back(connection.Read(std::size_t(size), wait));
            }
            counted.Grown<std::string>(literalsRoom, literals.capacity());
        }
        Parser parser(line, offsets, literals, &counted);
        std::vector<ImapValue> values = parser.sequence(false);
        return {std::move(values), std::move(line)};
    } catch (const OverLimit &) {
        const std::string server = connection.Server().Text();
        const std::string limit = std::to_string(MaxHeldReply / (1024 * 1024)) + " MiB";
        throw Exception(alone ? "The server " + server + " sent a response of more than " + limit + "."
                              : "The server " + server + " sent more than " + limit + " in reply to one command.");
    }
}

} // namespace qv
