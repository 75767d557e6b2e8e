// Reading an archive through its central directory.
#include "framework/zip/ZipFile.h"

#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipInputFile.h"
#include "platform/Codepage.h"

#include <algorithm>
#include <istream>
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

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                      : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        if (length == 0 || length > text.size() - i)
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Flag bit 11 means UTF-8, and so does a matching Unicode path field. Without
// them, archives from DOS and Windows hosts hold CP437; other hosts (Unix zip,
// bsdtar) write names as the system had them, which here is UTF-8, so those are
// taken as they are when they are valid UTF-8.
std::string NameText(const TZipCentralHeader &central)
{
    if (central.Fields.Flags & ZipFlagUtf8)
        return central.Name;
    if (std::optional<std::string> unicode = ZipUnicodePath(central.Extra, central.Name))
        return *unicode;
    constexpr int HostMsDos = 0, HostOs2 = 6, HostNtfs = 11;
    const int host = central.VersionMadeBy >> 8;
    const bool dosHost = host == HostMsDos || host == HostOs2 || host == HostNtfs;
    return dosHost || !IsValidUtf8(central.Name) ? Cp437ToUtf8(central.Name) : central.Name;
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
size_t DescriptorLength(std::string_view bytes, size_t position, const TZipEntry &entry)
{
    const size_t sizes = FindZipExtraField(entry.Local.Extra, ZipExtraZip64) ? 16 : 8;
    const bool isSigned = position + 8 <= bytes.size() &&
                          PeekU32(bytes, position) == ZipDescriptorSignature &&
                          PeekU32(bytes, position + 4) == entry.Central.Fields.Crc32;
    return (isSigned ? 4 : 0) + 4 + sizes;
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
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return LoadFromBytes(bytes);
}

bool TZipFile::LoadFromFile(const std::string &FileName)
{
    ZipInputFile file(FileName);
    // Look at the tail first, so a large file that is no archive is never read whole.
    const size_t tailLength = std::min(file.Size(), EndRecordSearchSpan);
    if (!FindEndRecord(file.Read(file.Size() - tailLength, tailLength))) {
        if (StartsLikeArchive(file.Read(0, std::min<size_t>(file.Size(), 4))))
            throw EZipFileError(TruncatedMessage);
        return false;
    }
    return LoadFromBytes(file.Read(0, file.Size()));
}

bool TZipFile::LoadFromBytes(std::string_view bytes)
{
    Settle(); // no background result may land in the entries loaded now
    const std::optional<size_t> endPosition = FindEndRecord(bytes);
    if (!endPosition) {
        if (StartsLikeArchive(bytes))
            throw EZipFileError(TruncatedMessage);
        return false;
    }
    TZipEndRecord end;
    ZipReader endReader(bytes, *endPosition);
    end.Read(endReader);
    RefuseZip64(end);
    if (size_t(end.CentralOffset) + end.CentralSize > *endPosition)
        throw EZipFileError(TruncatedMessage);

    std::vector<TZipEntry> entries(end.TotalEntries);
    std::vector<size_t> dataStarts;
    std::vector<ByteRange> ranges;
    ZipReader directory(bytes.substr(0, size_t(end.CentralOffset) + end.CentralSize), end.CentralOffset);
    for (TZipEntry &entry : entries) {
        entry.Central.Read(directory);
        entry.Name = DecodeName(entry.Central);
        RefuseZip64(entry);
        ZipReader local(bytes, entry.Central.LocalHeaderOffset);
        entry.Local.Read(local);
        dataStarts.push_back(local.Position());
        local.Bytes(entry.Central.Fields.CompressedSize);
        if (entry.Local.Fields.Flags & ZipFlagDescriptor)
            local.Bytes(DescriptorLength(bytes, local.Position(), entry));
        ranges.push_back({entry.Central.LocalHeaderOffset, local.Position()});
    }
    RequireSeparate(ranges, end.CentralOffset);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t dataEnd = dataStarts[i] + entries[i].Central.Fields.CompressedSize;
        entries[i].Data = bytes.substr(dataStarts[i], entries[i].Central.Fields.CompressedSize);
        entries[i].Descriptor = bytes.substr(dataEnd, ranges[i].end - dataEnd);
    }
    entries_ = std::move(entries);
    comment_ = std::move(end.Comment);
    IndexNames();
    return true;
}

} // namespace qv
