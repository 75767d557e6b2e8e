/*
 * Turns text into a reversible scrambled form with a trailing check byte, and back; unscrambling
 * rejects any input whose last byte differs from the check computed over the rest.
 */
#include "framework/text/TextScramble.h"

#include <algorithm>

namespace qv {

namespace {

// Both steps are their own inverse, so scrambling and unscrambling share them.
std::string swapAndMirror(std::string_view text)
{
    std::string result(text);
    for (size_t start = 0; start < result.size(); start += 3)
        std::reverse(result.begin() + start, result.begin() + std::min(start + 3, result.size()));
    for (char &c : result) {
        const unsigned code = static_cast<unsigned char>(c);
        // Bytes below 32 stay as they are, and 32..255 maps onto 255..32 (65 and 222 swap), so a
        // second pass restores the text.
        if (code >= 32)
            c = static_cast<char>(287 - code);
    }
    return result;
}

char checkByte(std::string_view scrambled)
{
    unsigned sum = 0;
    for (const char c : scrambled)
        sum += static_cast<unsigned char>(c);
    // The result always lies within 32..254.
    return static_cast<char>(sum % 256 % 223 + 32);
}

} // namespace

std::string ScrambleText(std::string_view text)
{
    std::string result = swapAndMirror(text);
    result += checkByte(result);
    return result;
}

std::string UnscrambleText(std::string_view text)
{
    if (text.empty())
        return {};
    const std::string_view body = text.substr(0, text.size() - 1);
    if (checkByte(body) != text.back())
        return {};
    return swapAndMirror(body);
}

} // namespace qv
