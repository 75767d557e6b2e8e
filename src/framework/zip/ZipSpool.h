#pragma once

#include "framework/zip/ZipInputFile.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qv {

class FileReplacement;

// The temporary file that new entries of an archive are written to as they
// are compressed: beside the archive's target when that folder takes one, so
// that the archive can be completed in place, else in the system's temporary
// folder. It has no name until it is committed and vanishes if the program
// dies.
//
// Appended bytes are gathered and written in large pieces: an archive of many
// small files would otherwise cost a system call per entry in the thread that
// keeps the entries in order. Everything that reads the file or hands out its
// descriptor writes what is gathered first, so a reader sees every byte. Reads
// may come from several threads at once (an extraction's workers).
class TZipSpool : public ZipSource {
public:
    // target: the archive's file name, or empty for none.
    explicit TZipSpool(const std::string &target);
    ~TZipSpool() override;

    uint64_t Size() const override;
    void ReadInto(char *out, uint64_t offset, size_t count) const override;
    int Fd() const override;
    // Adds head and then body at the end.
    void Append(std::string_view head, std::string_view body = {});
    // Overwrites bytes already appended.
    void Patch(std::string_view bytes, uint64_t offset);
    // The archive's file name when the spool lies beside it, else empty.
    const std::string &Target() const { return target_; }
    // Puts the spool in place as Target (flushed first when it replaces a
    // file, as every replacement is); the file stays open, as returned.
    std::shared_ptr<ZipInputFile> CommitAsTarget();

private:
    // Writes what is gathered, with mutex_ held. A failure keeps it, so a
    // later call writes it again at the same place.
    void writeGathered() const;
    // Writes the parts one after the other from offset, in one call where it can.
    using Parts = std::array<std::string_view, 3>;
    void writeAt(const Parts &parts, uint64_t offset) const;

    std::unique_ptr<FileReplacement> file_;
    std::string target_;
    // Mutable: a read writes the gathered bytes first, which changes nothing
    // a reader can see; the mutex keeps concurrent readers from writing (and
    // counting) the same bytes twice.
    mutable std::mutex mutex_;
    mutable uint64_t written_ = 0; // bytes in the file
    mutable std::string gathered_; // bytes after them, not yet written
};

} // namespace qv
