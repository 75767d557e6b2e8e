#pragma once

#include <string>

namespace qv {

// Asks for one line of text in a small dialog titled caption, with prompt
// above an edit that holds defaultText, takes at most maxLength characters
// (no limit when maxLength < 1) and must be filled. The dialog is width
// pixels wide. Returns the text entered (trimmed), or the empty text when the
// user cancelled, whatever the edit held.
std::string XInputQuery(const std::string &caption, const std::string &prompt, const std::string &defaultText,
                        int maxLength, int width);

} // namespace qv
