#pragma once

#include <string>

namespace qv {

// What a path an editor checks stands for. Paths here use "/" between folders;
// ":" and "\" are ordinary characters of a name.
enum class TPathKind {
    // A folder: no control characters and no wildcards.
    Folder,
    // A wildcard mask matched against folder and file name: no control characters.
    FolderAndFileMask,
    // A mask matched against the file name alone, or a new file name: no "/".
    FileMask,
};

// The validation pattern (a regular expression over the whole text) for a path
// of the kind.
std::string PathPattern(TPathKind kind);
// The pattern for this text: none ("") when it holds a custom constant, whose
// value is only known at run time.
std::string PathPatternFor(TPathKind kind, const std::string &text);

} // namespace qv
