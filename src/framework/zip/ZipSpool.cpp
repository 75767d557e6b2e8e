/*
 * Keeps a temporary file that archive bytes are appended to, holding small appends in memory and
 * writing them in one pwritev call once the gathered bytes would reach GatherSize. written_ counts
 * the bytes already in the file and gathered_ holds the ones after them, so Size is their sum; Fd,
 * ReadInto, Patch and CommitAsTarget first write what is gathered, under mutex_, so the file
 * matches Size before it is read or replaced. CommitAsTarget keeps a duplicate descriptor so the
 * returned ZipInputFile still reads the committed file.
 */
#include "framework/zip/ZipSpool.h"

#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/uio.h>
#include <unistd.h>

namespace qv {

namespace {

// Appends are gathered up to about this size before they are written.
constexpr size_t GatherSize = 1 << 20;

} // namespace

TZipSpool::TZipSpool(const std::string &target)
{
    // An empty target, or a folder that refuses the replacement, falls back to the system
    // temporary folder, and target_ then stays empty.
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
    // When the temporary folder cannot be determined, /tmp is used.
    file_ = std::make_unique<FileReplacement>((error ? std::string("/tmp") : temp.string()) + "/quorvix-zip");
}

TZipSpool::~TZipSpool() = default;

uint64_t TZipSpool::Size() const
{
    std::lock_guard lock(mutex_);
    // Counts gathered bytes too, so the offset of the next entry is known before anything is
    // written.
    return written_ + gathered_.size();
}

int TZipSpool::Fd() const
{
    std::lock_guard lock(mutex_);
    writeGathered();
    return file_->Fd();
}

void TZipSpool::ReadInto(char *out, uint64_t offset, size_t count) const
{
    {
        std::lock_guard lock(mutex_);
        // The lock covers only the flush; pread takes its own offset and moves no shared file
        // position, so concurrent reads go on without it.
        writeGathered();
    }
    for (size_t done = 0; done < count;) {
        const ssize_t got = pread(file_->Fd(), out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before count bytes is reported as EIO, since every offset below Size should
        // already be in the file.
        if (got <= 0)
            ThrowFileError(got == 0 ? EIO : errno, "Cannot read", file_->Target());
        done += static_cast<size_t>(got);
    }
}

void TZipSpool::Append(std::string_view head, std::string_view body)
{
    std::lock_guard lock(mutex_);
    // E.g. with 1000 bytes gathered, a 200-byte head and 300-byte body make 1500, far under 1 MiB,
    // so they are only appended in memory.
    if (gathered_.size() + head.size() + body.size() < GatherSize) {
        gathered_.append(head).append(body);
        return;
    }
    // A large piece goes out at once, behind what was gathered, in one call.
    writeAt({gathered_, head, body}, written_);
    written_ += gathered_.size() + head.size() + body.size();
    gathered_.clear();
}

void TZipSpool::Patch(std::string_view bytes, uint64_t offset)
{
    std::lock_guard lock(mutex_);
    // Gathered bytes go out first so a patch that falls inside them is not overwritten by a later
    // flush of the old bytes.
    writeGathered();
    writeAt({bytes}, offset);
}

void TZipSpool::writeGathered() const
{
    if (gathered_.empty())
        return;
    writeAt({gathered_}, written_);
    // The counters move only after writeAt returns, so a throw leaves gathered_ to be written
    // again at the same offset.
    written_ += gathered_.size();
    gathered_.clear();
}

void TZipSpool::writeAt(const Parts &parts, uint64_t offset) const
{
    // A fault injected for a test fails the write here, before any byte is written.
    if (const int injected = InjectedFileFault(FileFault::Write))
        ThrowFileError(injected, "Cannot write", file_->Target());
    std::array<iovec, std::tuple_size_v<Parts>> vectors;
    int count = 0;
    // Empty parts are left out, so count is the number of vectors that carry data; if all are
    // empty nothing is written.
    for (std::string_view part : parts)
        if (!part.empty())
            vectors[static_cast<size_t>(count++)] = {const_cast<char *>(part.data()), part.size()};
    for (iovec *next = vectors.data(); count > 0;) {
        // pwritev may write less than asked; the loop resumes from where it stopped until every
        // vector is used up.
        const ssize_t put = pwritev(file_->Fd(), next, count, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            ThrowFileError(errno, "Cannot write", file_->Target());
        offset += static_cast<uint64_t>(put);
        // Skips what was written: whole parts, then the start of the next.
        for (auto left = static_cast<size_t>(put); left > 0;) {
            // E.g. parts of 5 and 10 bytes with 7 written: the first vector is used up and
            // dropped, and the second starts 2 bytes in with 8 left.
            const size_t used = std::min(left, next->iov_len);
            next->iov_base = static_cast<char *>(next->iov_base) + used;
            next->iov_len -= used;
            left -= used;
            if (next->iov_len == 0) {
                ++next;
                --count;
            }
        }
    }
}

std::shared_ptr<ZipInputFile> TZipSpool::CommitAsTarget()
{
    std::lock_guard lock(mutex_);
    writeGathered();
    // The duplicate outlives the commit and is handed to the returned ZipInputFile; it is closed
    // here only if the commit throws.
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
