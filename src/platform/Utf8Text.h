#pragma once

#include <string_view>

namespace qv {

// What the bytes of a text are: all ASCII, UTF-8 with other characters too, or
// neither (Latin-1, binary, a cut or damaged sequence).
enum class TextBytes { Ascii, Utf8, Other };

// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing
// above U+10FFFF. Fast over long runs of ASCII, as most text is.
TextBytes ClassifyTextBytes(std::string_view text);

inline bool IsValidUtf8(std::string_view text)
{
    return ClassifyTextBytes(text) != TextBytes::Other;
}

} // namespace qv
