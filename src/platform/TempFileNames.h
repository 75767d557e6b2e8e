#pragma once

#include <string>
#include <string_view>

namespace qv {

// The names of the program's temporary files, hidden beside the file whose new
// content they hold: ".<name>.qvtmp-<machine><boot>-<pid>-<start>-<random>".
// A file without a name (O_TMPFILE) needs none; where the file system cannot
// make one (vfat, exFAT, CIFS), and for the moment between naming a finished
// file and renaming it over its target, a killed run leaves one behind. The
// name says which run made it (the machine, its boot, the process id and the
// process's start time), so that a later run can tell a leftover of a run
// that is gone from a temporary file of a run still writing.

// A free-looking temporary name for new content of name, made by this run.
std::string NewTempName(const std::string &name);

// Whether name is a temporary name of the program, of any run (also the
// shorter names earlier versions gave).
bool IsTempName(std::string_view name);

// Whether the temporary file name was left by a run that is gone: one of an
// earlier boot of this machine, or one whose process has ended. Never for a
// run of another machine, nor for a name that does not say its run.
bool IsLeftoverTempName(std::string_view name);

// Removes the leftovers (IsLeftoverTempName) from a folder the program is
// about to write into, once per folder and process: the folder open as
// folderFd, or the path folder (folderFd AT_FDCWD). Failures are ignored:
// a leftover that stays costs only its room.
void RemoveLeftoverTempFiles(int folderFd, const std::string &folder);

} // namespace qv
