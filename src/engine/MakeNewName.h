#pragma once

#include "framework/text/Wildcard.h"
#include "regex/Regex.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The new full paths of the files of a copy, move or rename, from a source and
// a target mask.
//
// With isRegex, every match of the regular expression sourceMask in a file's
// full path is replaced by the template targetMask. Otherwise the target mask
// is applied piece by piece to the folder, the base name and the extension: a
// target piece with at most one "*" and no "?" takes the whole source piece
// for its "*"; any other takes, for its k-th wildcard, what the k-th wildcard
// of the source mask's piece matched. A missing target piece keeps the
// source's. With folderTarget (copy, move) a target mask without an extension
// names a folder. An extension is what follows the last "." of a name, unless
// that dot starts the name (".profile" has none).
//
// A subfolder is put between the new folder and the new name when the new
// folder is not the source's own.
//
// The masks are taken apart, and their patterns compiled, once, here, not for
// every file; the new folder is remembered for the last source folder (a scan
// gives a folder's files in a row). One thread at a time makes names with it.
class NewNameMaker {
public:
    NewNameMaker(const std::string &sourceMask, const std::string &targetMask, bool caseSensitive, bool isRegex,
                 bool folderTarget);

    // Nothing when the source mask does not fit sourceName (a full path), or
    // when the engine's limit ended a replace early (see StoppedBy).
    std::optional<std::string> Make(std::string_view sourceName, std::string_view subfolder);
    // As RegExReplacer's, for the last Make: 0, or the limit that ended one of
    // its replaces early, so that it gave no name rather than one cut short.
    int StoppedBy() const { return stoppedBy_; }

private:
    // One piece of the target mask with its source mask's piece.
    struct Piece {
        std::string SourceMask, TargetMask;
        // The target takes the whole source piece (at its "*" when it has one).
        bool Simple = false;
        size_t Star = std::string::npos;
        // The masks as a pattern, when the piece is not simple.
        std::optional<WildcardReplacer> Replacer;

        Piece(std::string sourceMask, std::string targetMask, bool caseSensitive);
        // Appends the new piece for the source piece actual; false when the masks do not fit it.
        bool AppendTo(std::string &out, std::string_view actual);
        // The limit that ended the piece's last replace early, or 0.
        int StoppedBy() const { return Replacer ? Replacer->StoppedBy() : 0; }
    };

    std::optional<std::string> byMasks(std::string_view sourceName);
    // No name, as piece did not fit: StoppedBy says whether a limit was why.
    std::nullopt_t didNotFit(const Piece &piece);
    // The new folder of sourceFolder (without its "/"), ending in "/"; false when the masks do not fit it.
    bool newFolder(std::string_view sourceFolder);

    std::optional<Piece> folder_, base_, extension_;
    // The regular expression and its template, with isRegex.
    std::optional<RegExReplacer> regex_;
    // The last source folder asked for and what it became.
    std::string lastSourceFolder_, lastNewFolder_;
    bool lastFolderFits_ = false, haveLastFolder_ = false;
    int stoppedBy_ = 0;
};

// The new full path of sourceName (a full path) by a NewNameMaker of its own.
std::optional<std::string> MakeNewName(const std::string &sourceMask, const std::string &targetMask,
                                       const std::string &sourceName, const std::string &subfolder,
                                       bool caseSensitive, bool isRegex, bool folderTarget);

} // namespace qv
