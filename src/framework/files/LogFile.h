#pragma once

#include <string>

namespace qv {

// Log files are opened and closed for every line so that other programs (the
// log viewer, a run started by cron) can read and append between lines.

// Appends Line and CR LF to the file, creating it when it does not exist. The
// line goes out in one write on a descriptor opened with O_APPEND, so lines of
// two processes never interleave. Returns false on any failure (the line is lost).
bool AppendLineToFile(const std::string &fileName, const std::string &line);

// Empties an existing file; a missing file stays missing. The empty file
// replaces the old one by rename, keeping its permission bits, so a failure
// leaves the old content whole. Returns false on any failure.
bool TruncateTextFile(const std::string &fileName);

} // namespace qv
