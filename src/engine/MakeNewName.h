#pragma once

#include <optional>
#include <string>

namespace qv {

// The new full path of sourceName (a full path) for a copy, move or rename.
//
// With isRegex, every match of the regular expression sourceMask in sourceName
// is replaced by the template targetMask. Otherwise the target mask is applied
// piece by piece to the folder, the base name and the extension: a target
// piece with at most one "*" and no "?" takes the whole source piece for its
// "*"; any other takes, for its k-th wildcard, what the k-th wildcard of the
// source mask's piece matched. A missing target piece keeps the source's.
// With folderTarget (copy, move) a target mask without an extension names a
// folder. An extension is what follows the last "." of a name, unless that
// dot starts the name (".profile" has none).
//
// A subfolder is put between the new folder and the new name when the new
// folder is not the source's own.
//
// Nothing when sourceMask does not fit sourceName.
std::optional<std::string> MakeNewName(const std::string &sourceMask, const std::string &targetMask,
                                       const std::string &sourceName, const std::string &subfolder,
                                       bool caseSensitive, bool isRegex, bool folderTarget);

} // namespace qv
