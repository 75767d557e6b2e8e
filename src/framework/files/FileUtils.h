#pragma once

#include "platform/DirListing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// File-system helpers of the actions, the file list and the ZIP archive.
// Unless said otherwise they do not throw for an ordinary file-system
// failure: they report it by their result and leave the errno as the
// thread's LastError (see LastErrorText).

// True when dir is a folder holding no entry; false for a file or nothing.
bool IsDirectoryEmpty(const std::string &dir);

// Depth first, removes every empty folder below dir (dir itself stays).
// Symbolic links to folders are neither followed nor removed; failures are
// ignored.
void PruneEmptySubfolders(const std::string &dir);

// Removes dir while it is empty, then its parent, and so on, as long as the
// folder lies inside stopDir or is stopDir itself; a stopDir written with a
// trailing "/" is itself kept. Inside means by whole path components: /d/b
// is not inside /d/a. An empty stopDir sets no limit; "/" is never removed.
// With removeSubfoldersFirst each folder's empty subfolders go first. The
// walk ends at the first folder that is not empty. Returns the top-most
// folder removed, or "".
std::string RemoveEmptyFolders(std::string dir, const std::string &stopDir, bool removeSubfoldersFirst);

// The entry of one file or folder; an entry with an empty Name when there
// is none.
DirEntry GetFileSearchRec(const std::string &fileName);

// The last path component without its extension (".tar" of "a.tar.gz" stays;
// a name that starts with its only dot, like ".profile", has no extension).
std::string ExtractFileNameNoExt(std::string_view path);

// Runs a command line (split by SplitCommandLine: no shell) or an argument
// list. False when it cannot be started (LastErrorText tells why), or when
// waiting for it fails. exitCode is the process's exit code when waited for,
// 259 when not; the child is reaped either way.
bool RunProcess(const std::string &commandLine, bool wait, uint32_t &exitCode);
bool RunProcess(const std::vector<std::string> &args, bool wait, uint32_t &exitCode);

// The system's text for the thread's last file or process error, "" when none.
std::string LastErrorText();

// OEM text (code page 437: ZIP entry names, old console programs) to the
// program's UTF-8 text and back; a character CP437 lacks becomes "?". Zero
// bytes are converted like any other, never cutting the text.
std::string OemToAnsiStr(std::string_view oem);
std::string AnsiToOemStr(std::string_view text);

// All bytes of a file; throws FileError when it cannot be read.
std::string LoadFileToString(const std::string &fileName);
// Creates or replaces a file with bytes, atomically; throws FileError (a
// read-only file is refused).
void SaveStringToFile(const std::string &fileName, std::string_view bytes);

// Deletes a file even when it is read-only; a missing file counts as done.
bool ForceDeleteFile(const std::string &fileName);
// Moves source to target, replacing target even when it is read-only; the
// old target is replaced in one step and kept when the move fails.
bool ForceMoveFile(const std::string &source, const std::string &target);

} // namespace qv
