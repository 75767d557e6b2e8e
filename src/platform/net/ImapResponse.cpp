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

// Lenient: free text in status lines may hold stray brackets and quotes, so
// nothing here throws; callers check the shape of what they look at.
class Parser {
public:
    Parser(const std::string &line, const std::vector<std::size_t> &offsets, const std::vector<std::string> &literals)
        : s_(line), offsets_(offsets), literals_(literals)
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
                out.push_back(std::move(list));
            } else if (c == '"') {
                out.push_back(quoted());
            } else if (c == '{' && literalHere()) {
                out.push_back({ImapValue::Kind::String, literals_[next_++], {}});
                const auto close = s_.find('}', i_);
                i_ = close == std::string::npos ? s_.size() : close + 1;
            } else {
                out.push_back(atom(inList));
            }
        }
    }

private:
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
        return {ImapValue::Kind::Atom, s_.substr(start, i_ - start), {}};
    }

    const std::string &s_;
    const std::vector<std::size_t> &offsets_;
    const std::vector<std::string> &literals_;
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
    Parser parser(line, literalOffsets, literals);
    return {parser.sequence(false), line};
}

ImapResponse ReadImapResponse(TcpConnection &connection, TcpConnection::Wait wait, const ImapLiteralSink *sink)
{
    std::string line;
    std::vector<std::size_t> offsets;
    std::vector<std::string> literals;
    std::uint64_t held = 0;
    for (;;) {
        const std::string part = connection.ReadLine(wait);
        wait = TcpConnection::Wait::Data;
        const std::size_t base = line.size();
        line += part;
        std::size_t open = 0;
        const long long size = announcedLiteral(part, open);
        if (size >= 0)
            offsets.push_back(base + open);
        if (size >= 0 && sink && sink->Takes(line)) {
            connection.ReadTo(std::uint64_t(size), sink->Write);
            literals.emplace_back();
            continue;
        }
        held += part.size() + std::uint64_t(std::max(size, 0LL));
        if (held > MaxHeldReply)
            throw Exception("The server " + connection.Server().Text() + " sent a response of more than " +
                            std::to_string(MaxHeldReply / (1024 * 1024)) + " MiB.");
        if (size < 0)
            break;
        literals.push_back(connection.Read(std::size_t(size), wait));
    }
    return ParseImapResponse(line, offsets, literals);
}

} // namespace qv
