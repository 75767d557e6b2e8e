#include "framework/zip/ZipSpool.h"

#include "platform/FileError.h"
#include "platform/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/uio.h>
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

void TZipSpool::WriteAt(std::string_view head, std::string_view body, uint64_t offset)
{
    const uint64_t end = offset + head.size() + body.size();
    while (!head.empty() || !body.empty()) {
        iovec parts[2] = {{const_cast<char *>(head.data()), head.size()},
                          {const_cast<char *>(body.data()), body.size()}};
        const ssize_t put = pwritev(file_->Fd(), parts, 2, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            ThrowFileError(errno, "Cannot write", file_->Target());
        auto written = static_cast<size_t>(put);
        offset += written;
        const size_t fromHead = std::min(written, head.size());
        head.remove_prefix(fromHead);
        body.remove_prefix(written - fromHead);
    }
    size_ = std::max(size_, end);
}

std::shared_ptr<ZipInputFile> TZipSpool::CommitAsTarget()
{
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
