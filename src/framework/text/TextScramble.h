#pragma once

#include <string>
#include <string_view>

namespace qv {

// The scrambled form in which some display texts are stored, byte-wise:
// the bytes are reversed inside consecutive groups of three, every byte
// c >= 32 becomes 287 - c, and one check byte follows.
std::string ScrambleText(std::string_view text);

// The original text, or "" when text is empty or its check byte is wrong.
std::string UnscrambleText(std::string_view text);

} // namespace qv
