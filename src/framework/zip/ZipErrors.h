#pragma once

#include "platform/Exception.h"

namespace qv {

// An archive the program cannot read or write: damaged or truncated structure,
// ZIP64, encryption, an unsupported compression method, an unsafe entry name, or
// limits of the classic format exceeded on writing.
class EZipFileError : public Exception {
public:
    using Exception::Exception;
};

// An entry whose data does not match its CRC-32 (or its declared size).
class EZipFileCRCError : public EZipFileError {
public:
    using EZipFileError::EZipFileError;
};

} // namespace qv
