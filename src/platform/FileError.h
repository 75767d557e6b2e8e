#pragma once

#include "platform/Exception.h"

#include <string>

namespace qv {

// The system's text for an errno value ("No such file or directory").
std::string SystemErrorText(int code);

// A failed file-system call: the errno it gave, the path it concerned and the
// system's text. The message reads: <what failed> "<path>": <system text>.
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
