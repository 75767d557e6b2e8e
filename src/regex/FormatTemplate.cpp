/*
 * Parses a replacement template once into tokens. The constructor walks the text left to right and
 * hands each "$" to ReadDollar, each backslash to ReadEscape and any other byte to AppendLiteral.
 * Each reader returns the position where the walk resumes. Adjacent literal bytes merge into one
 * token, so the list interleaves literal runs with group and variable references.
 */
#include "regex/FormatTemplate.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace qv {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isIdentChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}

// -1 marks a byte that is not a hex digit, and ReadEscape stops reading its \x digits there.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Any character not listed stands for itself, so a backslash before "$" or before another
// backslash yields that byte alone.
char simpleEscape(char c)
{
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'e': return 27;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return c;
    }
}

} // namespace

FormatTemplate::FormatTemplate(const std::string &text, int groupCount,
                               const std::function<int(const std::string &)> &namedGroup)
{
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '$')
            pos = ReadDollar(text, pos, groupCount, namedGroup);
        else if (text[pos] == '\\')
            pos = ReadEscape(text, pos);
        else
            AppendLiteral(text[pos++]);
    }
}

void FormatTemplate::AppendLiteral(char c)
{
    // Extends the last token when it is already a literal, so "ab" gives one token, not two.
    if (tokens_.empty() || tokens_.back().kind != Token::Literal)
        tokens_.push_back({Token::Literal, {}, 0});
    tokens_.back().text += c;
}

void FormatTemplate::AppendToken(Token token)
{
    tokens_.push_back(std::move(token));
}

size_t FormatTemplate::ReadEscape(const std::string &text, size_t pos)
{
    // A backslash as the final byte has nothing to escape and is kept as written.
    if (pos + 1 == text.size()) {
        AppendLiteral('\\');
        return pos + 1;
    }
    const char escaped = text[pos + 1];
    pos += 2;
    if (escaped != 'x') {
        AppendLiteral(simpleEscape(escaped));
        return pos;
    }
    // At most two hex digits are read: "\x414" gives the byte 0x41 and then the literal "4". "\x"
    // with no digit after it gives a zero byte.
    int value = 0;
    for (int digits = 0; digits < 2 && pos < text.size() && hexValue(text[pos]) >= 0; ++digits)
        value = value * 16 + hexValue(text[pos++]);
    AppendLiteral(static_cast<char>(value));
    return pos;
}

size_t FormatTemplate::ReadDollar(const std::string &text, size_t pos, int groupCount,
                                  const std::function<int(const std::string &)> &namedGroup)
{
    const size_t next = pos + 1;
    if (next < text.size() && isDigit(text[next])) {
        // The value is capped at INT_MAX + 1, so a long run of digits cannot overflow and still
        // exceeds any int group count.
        int64_t number = 0;
        size_t end = next;
        for (; end < text.size() && isDigit(text[end]); ++end)
            number = std::min<int64_t>(number * 10 + (text[end] - '0'), int64_t(INT_MAX) + 1);
        // A number beyond the pattern's groups falls through: with 3 groups, "$12" becomes a
        // literal "$" followed by the text "12". "$0" passes for any group count not below zero
        // and refers to the whole match.
        if (number <= groupCount) {
            AppendToken({Token::Group, {}, static_cast<int>(number)});
            return end;
        }
    } else if (next < text.size() && text[next] == '<') {
        // Without a closing ">", or with a name that gives no positive number, the "$" is literal
        // and "<name>" is read again as plain text.
        const size_t close = text.find('>', next + 1);
        if (close != std::string::npos) {
            const int number = namedGroup(text.substr(next + 1, close - next - 1));
            if (number > 0) {
                AppendToken({Token::Group, {}, number});
                return close + 1;
            }
        }
    } else if (next < text.size() && (isLetter(text[next]) || text[next] == '_')) {
        // Variable names run over letters, digits and underscores, so "$a-b" names "a" and leaves
        // "-b" as text.
        size_t end = next;
        while (end < text.size() && isIdentChar(text[end]))
            ++end;
        AppendToken({Token::Variable, text.substr(next, end - next), 0});
        return end;
    }
    // Not a reference: a literal dollar, and what follows is read again as text.
    AppendLiteral('$');
    return next;
}

} // namespace qv
