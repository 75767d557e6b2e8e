#pragma once

#include <cstddef>
#include <string>

namespace qv {

// A file read by position, as archives and the files added to them are read.
// Failures raise qv::Exception with the file name and the system's reason.
class ZipInputFile {
public:
    explicit ZipInputFile(const std::string &fileName);
    ~ZipInputFile();
    ZipInputFile(const ZipInputFile &) = delete;
    ZipInputFile &operator=(const ZipInputFile &) = delete;

    size_t Size() const { return size_; }
    std::string Read(size_t offset, size_t count) const;
    std::string ReadAll() const { return Read(0, size_); }

private:
    [[noreturn]] void Fail(const char *what) const;

    std::string fileName_;
    int fd_;
    size_t size_ = 0;
};

} // namespace qv
