/*
 * Builds the file layer's error messages and throws FileError. The layer's own codes get fixed
 * texts, and every other code is taken as an errno and given the system's text. ThrowFileError
 * records the code as the thread's last error before throwing, so a caller that catches the
 * exception can still read it.
 */
#include "platform/FileError.h"

#include <cstring>

namespace qv {

namespace {
thread_local int lastError = 0;
}

std::string SystemErrorText(int code)
{
    if (code == SourceChangedError)
        return "The file changed while it was copied";
    if (code == RewrittenChangedError)
        return "The file changed while it was rewritten";
    if (code == SymbolicLinkError)
        return "The file is a symbolic link";
    if (code == FolderReplacedError)
        return "The file's folder is no longer the one it was found in";
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string FileErrorText(int code, const std::string &operation, const std::string &path)
{
    // For ENOENT, "Cannot read" and /a this gives: Cannot read "/a": No such file or directory.
    return operation + " \"" + path + "\": " + SystemErrorText(code);
}

FileError::FileError(int code, const std::string &operation, const std::string &path)
    : Exception(FileErrorText(code, operation, path)), code_(code), path_(path)
{
}

int LastError()
{
    return lastError;
}

void SetLastError(int code)
{
    lastError = code;
}

void ThrowFileError(int code, const std::string &operation, const std::string &path)
{
    SetLastError(code);
    throw FileError(code, operation, path);
}

} // namespace qv
