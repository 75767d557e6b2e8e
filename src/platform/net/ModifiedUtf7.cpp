/*
 * Copies printable ASCII and turns each run of other bytes into UTF-16 units, written as base64
 * between "&" and "-". decodeUtf8 validates as it goes, so malformed input throws.
 */
#include "platform/net/ModifiedUtf7.h"

#include "platform/Exception.h"

#include <cstdint>
#include <vector>

namespace qv {

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool printable(unsigned char c)
{
    return c >= 0x20 && c <= 0x7e;
}

// Decodes one UTF-8 sequence starting at i; advances i.
char32_t decodeUtf8(const std::string &text, std::size_t &i)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The lead byte gives the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A
    // continuation byte, or 0xF8 and above, gives 0 and is refused.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size())
        throw Exception("The mailbox name is no UTF-8 text.");
    // 0x7f >> length keeps the lead's payload bits; for length 2 the mask is 0x1f.
    char32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            throw Exception("The mailbox name is no UTF-8 text.");
        code = (code << 6) | (byte(i + k) & 0x3f);
    }
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (0xC0 0x80 gives 0, below 0x80), values past U+10FFFF, and surrogate
    // halves.
    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        throw Exception("The mailbox name is no UTF-8 text.");
    i += length;
    return code;
}

void appendUtf16(std::vector<std::uint16_t> &units, char32_t code)
{
    if (code < 0x10000) {
        units.push_back(std::uint16_t(code));
        return;
    }
    code -= 0x10000;
    // For U+1F600, subtracting 0x10000 gives 0xF600, so the units are 0xD83D and 0xDE00.
    units.push_back(std::uint16_t(0xd800 + (code >> 10)));
    units.push_back(std::uint16_t(0xdc00 + (code & 0x3ff)));
}

std::string base64(const std::vector<std::uint16_t> &units)
{
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint16_t unit : units) {
        bits = (bits << 16) | unit;
        count += 16;
        while (count >= 6) {
            count -= 6;
            out += Alphabet[(bits >> count) & 0x3f];
        }
    }
    // Leftover bits are padded with zeros to one last digit, and no "=" is written. One 16-bit
    // unit gives two full digits plus 4 bits that make a third.
    if (count > 0)
        out += Alphabet[(bits << (6 - count)) & 0x3f];
    return out;
}

} // namespace

std::string EncodeModifiedUtf7(const std::string &utf8)
{
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (printable(c)) {
            out += c == '&' ? std::string("&-") : std::string(1, char(c));
            ++i;
            continue;
        }
        std::vector<std::uint16_t> units;
        while (i < utf8.size() && !printable(static_cast<unsigned char>(utf8[i])))
            appendUtf16(units, decodeUtf8(utf8, i));
        out += "&" + base64(units) + "-";
    }
    return out;
}

} // namespace qv
