#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The bytes of an archive, read by position: a file, or bytes in memory.
class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly count bytes from offset; a source that ends first raises.
    virtual void ReadInto(char *out, uint64_t offset, size_t count) const = 0;
    std::string Read(uint64_t offset, size_t count) const;
    // The open file behind the bytes, or -1 for bytes in memory.
    virtual int Fd() const { return -1; }
};

// A file read by position, as archives and the files added to them are read.
// Failures raise qv::Exception with the file name and the system's reason.
class ZipInputFile : public ZipSource {
public:
    explicit ZipInputFile(const std::string &fileName);
    // Takes over fd, an open file named fileName.
    ZipInputFile(int fd, const std::string &fileName);
    ~ZipInputFile() override;
    ZipInputFile(const ZipInputFile &) = delete;
    ZipInputFile &operator=(const ZipInputFile &) = delete;

    uint64_t Size() const override { return size_; }
    void ReadInto(char *out, uint64_t offset, size_t count) const override;
    std::string ReadAll() const { return Read(0, size_); }
    int Fd() const override { return fd_; }
    const std::string &FileName() const { return fileName_; }
    // The file's type and permission bits (st_mode) when it was opened.
    uint32_t Mode() const { return mode_; }

private:
    void measure();
    [[noreturn]] void Fail(const char *what) const;

    std::string fileName_;
    int fd_;
    uint64_t size_ = 0;
    uint32_t mode_ = 0;
};

// Bytes in memory read as an archive.
class ZipBytes : public ZipSource {
public:
    explicit ZipBytes(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    void ReadInto(char *out, uint64_t offset, size_t count) const override;

private:
    std::string bytes_;
};

} // namespace qv
