#pragma once

#include <string>

namespace qv {

// The form of a text file, given by its byte-order mark.
using TextFileEncoding = int;
constexpr TextFileEncoding teNone = -1;    // no mark: the bytes as they are
constexpr TextFileEncoding teUtf8 = 0;     // EF BB BF
constexpr TextFileEncoding teUtf16LE = 1;  // FF FE
constexpr TextFileEncoding teUtf16BE = 2;  // FE FF

// The text of a file's bytes and their encoding, as LoadTextFile gives them.
void DecodeTextFile(const std::string &bytes, TextFileEncoding &encoding, std::string &text);
// The bytes SaveTextFile writes for text.
std::string EncodeTextFile(const std::string &text, TextFileEncoding encoding);

// Reads a text file: encoding from its mark; text is UTF-8 for a file with
// a mark (UTF-16 converted whole, zero characters included) and the raw
// bytes for one without. Throws FileError when the file cannot be read.
void LoadTextFile(const std::string &fileName, TextFileEncoding &encoding, std::string &text);

// Writes text (UTF-8) with the mark of encoding: none for a negative value,
// UTF-8 for 0, UTF-16 little-endian for 1 and big-endian for anything above.
// The file is replaced atomically; throws FileError (a read-only file is
// refused).
void SaveTextFile(const std::string &fileName, const std::string &text, TextFileEncoding encoding);

} // namespace qv
