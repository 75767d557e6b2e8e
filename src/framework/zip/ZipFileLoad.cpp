// Reading an archive through its central directory.
#include "framework/zip/ZipFile.h"

#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipInputFile.h"
#include "platform/Codepage.h"
#include "platform/Utf8Text.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <iterator>
#include <optional>

namespace qv {

namespace {

constexpr size_t MaxCommentLength = 0xFFFF;
constexpr size_t EndRecordSearchSpan = TZipEndRecord::FixedSize + MaxCommentLength;
const std::string TruncatedMessage = "The zip file is truncated or damaged.";

uint32_t PeekU32(std::string_view bytes, size_t position)
{
    return ZipReader(bytes, position).U32();
}

// The position of the end record: the last signature from which the record and
// its comment fit into the bytes.
std::optional<size_t> FindEndRecord(std::string_view bytes)
{
    if (bytes.size() < TZipEndRecord::FixedSize)
        return std::nullopt;
    const size_t last = bytes.size() - TZipEndRecord::FixedSize;
    const size_t first = last > MaxCommentLength ? last - MaxCommentLength : 0;
    for (size_t position = last + 1; position-- > first;) {
        if (PeekU32(bytes, position) != ZipEndSignature)
            continue;
        ZipReader in(bytes, position + 20);
        if (position + TZipEndRecord::FixedSize + in.U16() <= bytes.size())
            return position;
    }
    return std::nullopt;
}

bool StartsLikeArchive(std::string_view head)
{
    return head.size() >= 4 && PeekU32(head, 0) == ZipLocalSignature;
}

// Flag bit 11 means UTF-8, and so does a matching Unicode path field. Without
// them, names from DOS, OS/2 and NTFS hosts are CP437, whatever their bytes.
// A Unix host writes names as its system had them: they are taken as they
// are, UTF-8 or not (so this program's own names that are no UTF-8, which it
// marks as made on Unix, come back as the bytes they were). Other hosts' names
// are taken as they are when they are UTF-8, else as CP437.
std::string NameText(const TZipCentralHeader &central)
{
    if (central.Fields.Flags & ZipFlagUtf8)
        return central.Name;
    if (std::optional<std::string> unicode = ZipUnicodePath(central.Extra, central.Name))
        return *unicode;
    const int host = central.VersionMadeBy >> 8;
    if (host == ZipHostMsDos || host == ZipHostOs2 || host == ZipHostNtfs)
        return Cp437ToUtf8(central.Name);
    if (host == ZipHostUnix || IsValidUtf8(central.Name))
        return central.Name;
    return Cp437ToUtf8(central.Name);
}

// The name as text, with "/" between folders.
std::string DecodeName(const TZipCentralHeader &central)
{
    std::string name = NameText(central);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Bytes of the data descriptor at position: optionally signed, with 8-byte sizes
// when the local header carries a ZIP64 extra field.
size_t DescriptorLength(const ZipSource &source, uint64_t position, const TZipEntry &entry)
{
    const size_t sizes = FindZipExtraField(entry.Local.Extra, ZipExtraZip64) ? 16 : 8;
    bool isSigned = false;
    if (position <= source.Size() && source.Size() - position >= 8) {
        const std::string head = source.Read(position, 8);
        isSigned = PeekU32(head, 0) == ZipDescriptorSignature && PeekU32(head, 4) == entry.Central.Fields.Crc32;
    }
    return (isSigned ? 4 : 0) + 4 + sizes;
}

// count bytes at offset, or the truncation error when the source ends first.
std::string ReadPart(const ZipSource &source, uint64_t offset, uint64_t count)
{
    if (offset > source.Size() || count > source.Size() - offset)
        throw EZipFileError(TruncatedMessage);
    return source.Read(offset, static_cast<size_t>(count));
}

// The local header at offset, read with its name and extra field.
TZipLocalHeader ReadLocalHeader(const ZipSource &source, uint64_t offset)
{
    std::string bytes = ReadPart(source, offset, TZipLocalHeader::FixedSize);
    ZipReader lengths(bytes, 26);
    const uint16_t nameLength = lengths.U16();
    const uint16_t extraLength = lengths.U16();
    bytes += ReadPart(source, offset + TZipLocalHeader::FixedSize, size_t(nameLength) + extraLength);
    TZipLocalHeader header;
    ZipReader in(bytes, 0);
    header.Read(in);
    return header;
}

void RefuseZip64(const TZipEndRecord &end)
{
    if (end.TotalEntries == ZipCount64Marker || end.EntriesOnDisk == ZipCount64Marker ||
        end.CentralSize == ZipSize64Marker || end.CentralOffset == ZipSize64Marker)
        throw EZipFileError("The zip file uses ZIP64, which is not supported.");
    if (end.Disk != 0 || end.CentralDisk != 0 || end.EntriesOnDisk != end.TotalEntries)
        throw EZipFileError("Zip files that span several disks are not supported.");
}

void RefuseZip64(const TZipEntry &entry)
{
    const TZipCentralHeader &central = entry.Central;
    if (central.Fields.CompressedSize == ZipSize64Marker ||
        central.Fields.UncompressedSize == ZipSize64Marker ||
        central.LocalHeaderOffset == ZipSize64Marker || central.DiskStart == ZipCount64Marker)
        throw EZipFileError("\"" + entry.Name + "\" needs ZIP64, which is not supported.");
    if (central.DiskStart != 0)
        throw EZipFileError("Zip files that span several disks are not supported.");
}

struct ByteRange {
    size_t begin;
    size_t end;
};

// Entries may not share bytes with each other or the central directory: that
// is damage (or a crafted archive), and it bounds the memory a load takes by
// the archive's own size.
void RequireSeparate(std::vector<ByteRange> ranges, size_t centralOffset)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange &a, const ByteRange &b) { return a.begin < b.begin; });
    size_t previousEnd = 0;
    for (const ByteRange &range : ranges) {
        if (range.begin < previousEnd)
            throw EZipFileError(TruncatedMessage);
        previousEnd = range.end;
    }
    if (previousEnd > centralOffset)
        throw EZipFileError(TruncatedMessage);
}

} // namespace

bool TZipFile::LoadFromStream(std::istream &stream)
{
    return Load(std::make_shared<ZipBytes>(
        std::string{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()}));
}

bool TZipFile::LoadFromFile(const std::string &FileName)
{
    return Load(std::make_shared<ZipInputFile>(FileName));
}

// Reads the end record, the central directory and the local headers; the
// data stays in the source.
bool TZipFile::Load(std::shared_ptr<const ZipSource> source)
{
    Settle(); // no compression may land in the entries loaded now
    const uint64_t size = source->Size();
    const size_t tailLength = static_cast<size_t>(std::min<uint64_t>(size, EndRecordSearchSpan));
    const std::string tail = source->Read(size - tailLength, tailLength);
    const std::optional<size_t> endInTail = FindEndRecord(tail);
    if (!endInTail) {
        if (StartsLikeArchive(source->Read(0, static_cast<size_t>(std::min<uint64_t>(size, 4)))))
            throw EZipFileError(TruncatedMessage);
        return false;
    }
    const uint64_t endPosition = size - tailLength + *endInTail;
    TZipEndRecord end;
    ZipReader endReader(tail, *endInTail);
    end.Read(endReader);
    RefuseZip64(end);
    if (uint64_t(end.CentralOffset) + end.CentralSize > endPosition)
        throw EZipFileError(TruncatedMessage);

    std::vector<TZipEntry> entries(end.TotalEntries);
    std::vector<Place> places(entries.size());
    std::vector<ByteRange> ranges;
    const std::string directoryBytes = source->Read(end.CentralOffset, end.CentralSize);
    ZipReader directory(directoryBytes, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        TZipEntry &entry = entries[i];
        entry.Central.Read(directory);
        entry.Name = DecodeName(entry.Central);
        RefuseZip64(entry);
        const uint64_t offset = entry.Central.LocalHeaderOffset;
        entry.Local = ReadLocalHeader(*source, offset);
        const uint64_t dataStart = offset + entry.Local.Size();
        uint64_t dataEnd = dataStart + entry.Central.Fields.CompressedSize;
        if (dataEnd > endPosition)
            throw EZipFileError(TruncatedMessage);
        if (entry.Local.Fields.Flags & ZipFlagDescriptor)
            entry.Descriptor = ReadPart(*source, dataEnd, DescriptorLength(*source, dataEnd, entry));
        places[i] = Place{Where::Archive, 0, dataStart, false};
        ranges.push_back({static_cast<size_t>(offset), static_cast<size_t>(dataEnd + entry.Descriptor.size())});
    }
    RequireSeparate(ranges, end.CentralOffset);
    entries_ = std::move(entries);
    places_ = std::move(places);
    archive_ = std::move(source);
    comment_ = std::move(end.Comment);
    IndexNames();
    return true;
}

} // namespace qv
