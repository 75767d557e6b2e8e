/*
 * Sorts bytes into ASCII, UTF-8 or neither by alternating two steps: skipAscii jumps over each
 * ASCII run, a word at a time, and sequenceLength checks the multi-byte sequence that ends it.
 * That check decodes the code point to reject overlong forms, surrogates and values above
 * U+10FFFF. The first bad sequence settles the answer as Other, and any good one turns Ascii into
 * Utf8.
 */
#include "platform/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace qv {

namespace {

// The position after the ASCII run that starts at i, eight bytes at a time.
size_t skipAscii(std::string_view text, size_t i)
{
    constexpr uint64_t highBits = 0x8080808080808080ull;
    for (uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
        std::memcpy(&word, text.data() + i, sizeof word);
        // A byte of 0x80 or more sets its high bit, so this word holds the run's end, which the
        // byte loop below finds.
        if (word & highBits)
            break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// The length of the valid sequence at i, 0 when there is none.
size_t sequenceLength(std::string_view text, size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || length > text.size() - i)
        return 0;
    // The lead byte keeps 7 - length payload bits: for 0xE2 (length 3), 0x7F >> 3 is 0x0F, leaving
    // 0x2.
    uint32_t codePoint = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    constexpr uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < shortest[length] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

TextBytes ClassifyTextBytes(std::string_view text)
{
    TextBytes kind = TextBytes::Ascii;
    for (size_t i = skipAscii(text, 0); i < text.size(); i = skipAscii(text, i)) {
        const size_t length = sequenceLength(text, i);
        if (length == 0)
            return TextBytes::Other;
        kind = TextBytes::Utf8;
        i += length;
    }
    return kind;
}

} // namespace qv
