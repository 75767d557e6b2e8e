#pragma once

#include "platform/FileReplacement.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// File operations with the program's rules. Each throws FileError (errno,
// path, system text) and records the errno as the thread's LastError.
// Read-only files (owner write bit clear) are protected by these functions
// themselves, so the rules hold for root too.

bool FileExists(const std::string &path);      // a regular file (links followed)
bool DirectoryExists(const std::string &path); // a folder (links followed)

// Copies a regular file, keeping its modification and access times,
// permission bits and attributes; set-user-id and set-group-id bits stay only
// on a copy with the source's owner and group. The copy is written beside the
// target and put in place complete, under the rule. A source whose size or
// modification time changed while it was copied fails with
// SourceChangedError and leaves the target as it was. A copy onto its own
// source, reached by another path, leaves the file as it is.
void CopyFile(const std::string &source, const std::string &target, ReplaceRule rule);
// What a caller expects at a copy's target (usually what the last copy
// found): a wrong guess costs one system call more, never another result.
enum class TargetGuess { Missing, Existing };
// CopyFile up to the moment the copy would replace an existing target: the
// complete copy, checked against its source, comes back with its writing to
// disk started, for the caller to make durable and put in place (see
// ReplacementBatch). A copy to a missing target is put in place at
// once, and nothing comes back. Under ReplaceRule::Never guess Existing: an
// existing target then fails before anything is copied.
std::unique_ptr<FileReplacement> CopyFileUnlessReplacing(const std::string &source, const std::string &target,
                                                         ReplaceRule rule, TargetGuess guess = TargetGuess::Existing);

// Moves (renames) a file or folder. Across file systems a regular file is
// copied as by CopyFile, flushed to disk, put in place, and only then is the
// source removed, never when it changed meanwhile; a folder cannot move
// across file systems (EXDEV). A target that is the source's own directory
// entry reached by another path (SameDirectoryEntry) leaves the file as it
// is, as a move into its own folder does.
void MoveFile(const std::string &source, const std::string &target, ReplaceRule rule);

// Deletes a file (a symbolic link itself, not its target). A read-only file
// is refused with EACCES unless evenReadOnly; a folder with EISDIR.
void DeleteFile(const std::string &path, bool evenReadOnly = false);
// DeleteFile of the entry name of an open folder (AT_FDCWD: of the current
// folder); path names it in errors.
void DeleteFileAt(int folderFd, const std::string &name, const std::string &path, bool evenReadOnly = false);

// Creates a folder with every missing parent; an existing folder is fine.
void CreateDirectories(const std::string &dir);
// Removes an empty folder.
void RemoveDirectory(const std::string &dir);

// The whole content of a regular file (EINVAL for pipes and devices).
std::string ReadFileBytes(const std::string &path);
// Creates or replaces a file with bytes, atomically. A read-only target is
// refused (EACCES); a replaced file keeps its permission bits and attributes,
// and a symbolic link is written through to its target.
void WriteFileBytes(const std::string &path, std::string_view bytes);
// A regular file about to get new content in place (text replace,
// encryption). It is opened without following a symbolic link: a link fails
// with SymbolicLinkError and the file it points to stays as it was (a link
// swapped in later is replaced itself, never written through). A read-only
// file is refused (EACCES), a folder (EISDIR) or device (EINVAL) too. Throws
// FileError.
class InPlaceRewrite {
public:
    explicit InPlaceRewrite(std::string path);
    ~InPlaceRewrite();
    InPlaceRewrite(const InPlaceRewrite &) = delete;
    InPlaceRewrite &operator=(const InPlaceRewrite &) = delete;

    const std::string &Path() const { return path_; }
    // The file as it was opened, for checks of what was reached.
    int Descriptor() const { return fd_; }
    std::int64_t Size() const { return size_; }
    // Reads from offset until size bytes or the end, leaving the position
    // alone; the count read. Several threads may read at once.
    size_t ReadAt(char *data, size_t size, std::int64_t offset) const;
    std::string ReadAll();
    // A file for the new content, under target (Path, or a new name beside
    // it), with this file's owner, permission bits and attributes; put in
    // place by PlaceRewrite, or by a ReplacementBatch (under RewriteRule)
    // followed by RemoveRewrittenName. It takes its place only while the file
    // at Path is still the one read (the same file, size and modification
    // time), else it fails with RewrittenChangedError and the file stays as
    // it now is.
    std::unique_ptr<FileReplacement> NewContent(const std::string &target) const;

private:
    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    timespec modified_{};
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// The rule new content for the file at path is put in place under at
// target: over the file itself only while it is writable; a new name
// replaces whatever has it.
ReplaceRule RewriteRule(const std::string &target, const std::string &path);
// Puts the new content of the file at path in place, made durable first:
// over the file itself, or under its new name, after which the old name goes.
// A kill at any moment leaves the old file, the new one, or both, each whole.
void PlaceRewrite(FileReplacement &content, const std::string &path);
// After new content went in place at target: when that is a new name, the
// file's old name goes.
void RemoveRewrittenName(const std::string &target, const std::string &path);

} // namespace qv
