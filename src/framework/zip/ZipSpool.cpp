#include "framework/zip/ZipSpool.h"

#include "platform/FileError.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace qv {

TZipSpool::TZipSpool(const std::string &target)
{
    if (!target.empty()) {
        try {
            file_ = std::make_unique<FileReplacement>(target);
            target_ = target;
            return;
        } catch (const FileError &) {
            // A missing or read-only folder: saving there fails later, as it should.
        }
    }
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    file_ = std::make_unique<FileReplacement>((error ? std::string("/tmp") : temp.string()) + "/quorvix-zip");
}

TZipSpool::~TZipSpool() = default;

int TZipSpool::Fd() const
{
    return file_->Fd();
}

void TZipSpool::ReadInto(char *out, uint64_t offset, size_t count) const
{
    for (size_t done = 0; done < count;) {
        const ssize_t got = pread(file_->Fd(), out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ThrowFileError(got == 0 ? EIO : errno, "Cannot read", file_->Target());
        done += static_cast<size_t>(got);
    }
}

void TZipSpool::WriteAt(std::string_view bytes, uint64_t offset)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put =
            pwrite(file_->Fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            ThrowFileError(errno, "Cannot write", file_->Target());
        done += static_cast<size_t>(put);
    }
    size_ = std::max(size_, offset + bytes.size());
}

std::shared_ptr<ZipInputFile> TZipSpool::CommitAsTarget()
{
    file_->Sync();
    const int fd = dup(file_->Fd());
    if (fd < 0)
        ThrowFileError(errno, "Cannot write", target_);
    try {
        file_->Commit(ReplaceRule::Always);
    } catch (...) {
        close(fd);
        throw;
    }
    return std::make_shared<ZipInputFile>(fd, target_);
}

} // namespace qv
