#pragma once

#include "platform/Exception.h"

#include <string>

namespace qv {

// A code of the file layer's own beside the errno values: a source that
// changed while it was copied, so the copy holds neither its old content nor
// its new one.
constexpr int SourceChangedError = 0x10000;
// A symbolic link where a file is to be changed in place: the change would
// reach whatever file the link points to, wherever that is.
constexpr int SymbolicLinkError = 0x10001;
// A file rewritten in place (text replace, encryption) that changed between
// the read and the moment its new content would take its place: the change
// would be lost.
constexpr int RewrittenChangedError = 0x10002;
// A folder below the one a file was found under that is no folder any more
// (a symbolic link, or a file, took its place): going through it would reach
// whatever it now points to, outside the tree that was scanned.
constexpr int FolderReplacedError = 0x10003;

// The system's text for an errno value ("No such file or directory"), or the
// layer's text for its own code.
std::string SystemErrorText(int code);

// A file error's message: <what failed> "<path>": <system text>.
std::string FileErrorText(int code, const std::string &operation, const std::string &path);

// A failed file-system call: the errno it gave, the path it concerned and the
// system's text, in a message made by FileErrorText.
class FileError : public Exception {
public:
    FileError(int code, const std::string &operation, const std::string &path);

    int Code() const { return code_; }
    const std::string &Path() const { return path_; }
    std::string SystemText() const { return SystemErrorText(code_); }

private:
    int code_;
    std::string path_;
};

// The calling thread's last file or process error (0 = none). Every layer
// function that fails records its errno here before throwing or returning
// false, so callers can log the system's text after a failed attempt.
int LastError();
void SetLastError(int code);

// Records code as the last error and throws the matching FileError.
[[noreturn]] void ThrowFileError(int code, const std::string &operation, const std::string &path);

} // namespace qv
