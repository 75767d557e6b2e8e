#pragma once

#include <string>
#include <string_view>

namespace qv {

// Log files are opened and closed for every line so that other programs (the
// log viewer, a run started by cron) can read and append between lines.

// Appends Line and CR LF to the file, creating it when it does not exist. The
// line goes out in one write on a descriptor opened with O_APPEND, so lines of
// two processes never interleave. Returns false on any failure (the line is lost).
bool AppendLineToFile(const std::string &fileName, const std::string &line);

// Whether text holds a control character (below 0x20, or 0x7F).
bool HasControlCharacters(std::string_view text);
// Text as a log line or the window shows it: each control character written
// out ("\n", "\r", "\t", else "\x1b" and the like), so that a file name
// cannot start a forged line of its own or send commands to a terminal.
std::string EscapeControlCharacters(std::string_view text);

// Empties an existing file; a missing file stays missing. The empty file
// replaces the old one by rename, keeping its permission bits, so a failure
// leaves the old content whole. Returns false on any failure.
bool TruncateTextFile(const std::string &fileName);

} // namespace qv
