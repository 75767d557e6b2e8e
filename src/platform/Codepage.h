#pragma once

#include <string>
#include <string_view>

namespace qv {

// Conversion between the DOS code page 437 (the "OEM" text of ZIP entry names and
// old console programs) and the UTF-8 text the program holds everywhere else.

// Every CP437 byte has a character, so this never fails; bytes below 0x80 stay
// ASCII (control codes remain control codes, not the DOS picture glyphs).
std::string Cp437ToUtf8(std::string_view cp437);

// Each character CP437 cannot hold becomes one "?", as does each byte that is not
// part of valid UTF-8; everything else converts exactly, so the result has at most
// as many bytes as the input.
std::string Utf8ToCp437(std::string_view utf8);

} // namespace qv
