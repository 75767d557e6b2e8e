#pragma once

#include "platform/FileReplacement.h"

#include <cstddef>
#include <functional>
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
// SourceChangedError and leaves the target as it was.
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
// across file systems (EXDEV).
void MoveFile(const std::string &source, const std::string &target, ReplaceRule rule);

// Deletes a file (a symbolic link itself, not its target). A read-only file
// is refused with EACCES unless evenReadOnly; a folder with EISDIR.
void DeleteFile(const std::string &path, bool evenReadOnly = false);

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
// Rewrites a file's content as WriteFileBytes does, streamed: transform is
// given the content in consecutive blocks of blockSize bytes (the last may be
// shorter) and changes each in place. The file keeps its size. When transform
// throws, the file is left as it was.
void TransformFile(const std::string &path, size_t blockSize,
                   const std::function<void(char *block, size_t size)> &transform);

} // namespace qv
