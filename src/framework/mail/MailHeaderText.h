#pragma once

#include <string>
#include <string_view>

namespace qv {

// Header values as a message sends them (unfolded), made fit for GMime's
// decoding, which gets two common shapes wrong.

// The value with each run of two or more adjacent encoded-words (RFC 2047,
// apart only by white space) as one UTF-8 word of the same text. Mail
// programs split a long name or subject into several words; GMime joins the
// base64 of adjacent words before decoding it, so a word but the last that
// ends in padding ends the whole text. Here each word is decoded on its own,
// the bytes of adjacent words in one charset joined before they are converted
// (a character may be split between two words).
std::string JoinEncodedWords(std::string_view value);

// A parameter header's value (Content-Disposition, Content-Type) in which a
// backslash inside a quoted string that escapes neither a quote nor a
// backslash stands for itself: older Windows mail programs send
// filename="C:\Users\y\g.txt", which an unquoting reads as "C:Usersyg.txt".
std::string KeepLoneBackslashes(std::string_view value);

} // namespace qv
