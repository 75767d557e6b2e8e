// Writing an archive: to a stream, to a new file beside the target, or by
// completing the spool in place.
#include "framework/zip/ZipFile.h"

#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipInputFile.h"
#include "framework/zip/ZipSpool.h"
#include "platform/FileError.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace qv {

namespace {

constexpr size_t MaxEntries = 0xFFFF;
constexpr size_t CopyPieceSize = 1 << 20;

} // namespace

// Where a save writes: bytes in order, and stored data copied from a source.
class ZipSink {
public:
    virtual ~ZipSink() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Copy(const ZipSource &source, uint64_t offset, uint64_t count)
    {
        auto buffer = std::make_unique_for_overwrite<char[]>(CopyPieceSize);
        while (count > 0) {
            const size_t length = static_cast<size_t>(std::min<uint64_t>(count, CopyPieceSize));
            source.ReadInto(buffer.get(), offset, length);
            Write({buffer.get(), length});
            offset += length;
            count -= length;
        }
    }
};

namespace {

class StreamSink : public ZipSink {
public:
    explicit StreamSink(std::ostream &stream) : stream_(stream) {}
    void Write(std::string_view bytes) override
    {
        if (!stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            throw Exception("Cannot write the zip file.");
    }

private:
    std::ostream &stream_;
};

// Data from files is copied by the kernel, without passing through here.
class FileSink : public ZipSink {
public:
    explicit FileSink(FileReplacement &file) : file_(file) {}
    void Write(std::string_view bytes) override { file_.Write(bytes); }
    void Copy(const ZipSource &source, uint64_t offset, uint64_t count) override
    {
        while (count > 0 && source.Fd() >= 0) {
            auto from = static_cast<loff_t>(offset);
            const ssize_t copied = copy_file_range(source.Fd(), &from, file_.Fd(), nullptr, count, 0);
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                break; // no kernel copy between these files: read and write
            if (copied < 0)
                ThrowFileError(errno, "Cannot write", file_.Target());
            if (copied == 0)
                throw EZipFileError("The zip file is truncated or damaged.");
            offset += static_cast<uint64_t>(copied);
            count -= static_cast<uint64_t>(copied);
        }
        ZipSink::Copy(source, offset, count);
    }

private:
    FileReplacement &file_;
};

} // namespace

std::vector<uint64_t> TZipFile::Layout() const
{
    // Everything is measured before the first byte goes out, so an archive the
    // classic format cannot hold is refused without writing anything.
    Settle();
    if (failed_)
        std::rethrow_exception(failed_);
    if (entries_.size() > MaxEntries)
        throw EZipFileError("A zip file cannot hold more than 65535 entries.");
    std::vector<uint64_t> layout;
    uint64_t position = 0;
    for (const TZipEntry &entry : entries_) {
        layout.push_back(position);
        position += entry.Local.Size() + entry.CompressedSize() + entry.Descriptor.size();
    }
    layout.push_back(position);
    for (const TZipEntry &entry : entries_)
        position += entry.Central.Size();
    if (position + TZipEndRecord::FixedSize + comment_.size() >= ZipSize64Marker)
        throw EZipFileError("The zip file would reach 4 GiB; ZIP64 is not supported.");
    return layout;
}

std::string TZipFile::CentralDirectory(const std::vector<uint64_t> &layout) const
{
    const uint64_t centralOffset = layout.back();
    std::string tail;
    for (size_t i = 0; i < entries_.size(); ++i) {
        TZipCentralHeader central = entries_[i].Central;
        central.LocalHeaderOffset = static_cast<uint32_t>(layout[i]);
        central.Write(tail);
    }
    TZipEndRecord end;
    end.EntriesOnDisk = end.TotalEntries = static_cast<uint16_t>(entries_.size());
    end.CentralSize = static_cast<uint32_t>(tail.size());
    end.CentralOffset = static_cast<uint32_t>(centralOffset);
    end.Comment = comment_;
    end.Write(tail);
    return tail;
}

void TZipFile::Save(ZipSink &sink) const
{
    const std::vector<uint64_t> layout = Layout();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TZipEntry &entry = entries_[i];
        std::string header;
        entry.Local.Write(header);
        sink.Write(header);
        const Place &place = places_[i];
        sink.Copy(SourceOf(static_cast<int>(i)), place.where == Where::Empty ? 0 : place.dataOffset,
                  entry.CompressedSize());
        sink.Write(entry.Descriptor);
    }
    sink.Write(CentralDirectory(layout));
}

void TZipFile::SaveToStream(std::ostream &stream) const
{
    StreamSink sink(stream);
    Save(sink);
}

// The spool already holds the whole archive but its directory when it lies
// beside the target and holds exactly the entries, in order.
bool TZipFile::CanFinishSpoolAs(const std::string &FileName) const
{
    if (!spool_ || spool_->Target().empty() || spool_->Target() != FileName)
        return false;
    uint64_t expected = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Place &place = places_[i];
        if (place.where != Where::Spool || place.recordOffset != expected)
            return false;
        expected = place.dataOffset + entries_[i].CompressedSize();
    }
    return expected == spool_->Size();
}

void TZipFile::FinishSpool() const
{
    const std::vector<uint64_t> layout = Layout();
    spool_->Append(CentralDirectory(layout));
    archive_ = spool_->CommitAsTarget();
    spool_.reset();
    for (Place &place : places_)
        place = Place{Where::Archive, 0, place.dataOffset, false};
}

void TZipFile::SaveToFile(const std::string &FileName) const
{
    Settle();
    if (CanFinishSpoolAs(FileName)) {
        FinishSpool();
        return;
    }
    Layout(); // an archive the format cannot hold is refused before anything is written
    FileReplacement file(FileName);
    FileSink sink(file);
    Save(sink);
    file.Commit(ReplaceRule::Always);
}

} // namespace qv
