#pragma once

#include "framework/zip/ZipInputFile.h"

#include <memory>
#include <string>
#include <string_view>

namespace qv {

class FileReplacement;

// The temporary file that new entries of an archive are written to as they
// are compressed: beside the archive's target when that folder takes one, so
// that the archive can be completed in place, else in the system's temporary
// folder. It has no name until it is committed and vanishes if the program
// dies.
class TZipSpool : public ZipSource {
public:
    // target: the archive's file name, or empty for none.
    explicit TZipSpool(const std::string &target);
    ~TZipSpool() override;

    uint64_t Size() const override { return size_; }
    void ReadInto(char *out, uint64_t offset, size_t count) const override;
    int Fd() const override;
    // Writes head and then body at offset, in one call where it can.
    void WriteAt(std::string_view head, std::string_view body, uint64_t offset);
    // The archive's file name when the spool lies beside it, else empty.
    const std::string &Target() const { return target_; }
    // Puts the spool in place as Target (flushed first when it replaces a
    // file, as every replacement is); the file stays open, as returned.
    std::shared_ptr<ZipInputFile> CommitAsTarget();

private:
    std::unique_ptr<FileReplacement> file_;
    std::string target_;
    uint64_t size_ = 0;
};

} // namespace qv
