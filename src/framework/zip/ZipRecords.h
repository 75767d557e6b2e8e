#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The fixed records of the classic ZIP format, little-endian on disk. Names,
// extra fields and comments are kept as the raw bytes found or to be written.

constexpr uint32_t ZipLocalSignature = 0x04034B50;
constexpr uint32_t ZipCentralSignature = 0x02014B50;
constexpr uint32_t ZipEndSignature = 0x06054B50;
constexpr uint32_t ZipDescriptorSignature = 0x08074B50;
constexpr uint32_t ZipEndLocator64Signature = 0x07064B50;

// Marks a field whose real value lives in a ZIP64 record.
constexpr uint32_t ZipSize64Marker = 0xFFFFFFFF;
constexpr uint16_t ZipCount64Marker = 0xFFFF;

constexpr uint16_t ZipFlagEncrypted = 0x0001;
constexpr uint16_t ZipFlagDescriptor = 0x0008;
constexpr uint16_t ZipFlagUtf8 = 0x0800;

constexpr uint16_t ZipExtraZip64 = 0x0001;
constexpr uint16_t ZipExtraUnicodePath = 0x7075;

// "Version made by" and "version needed" of the entries this program writes:
// 2.0 on an MS-DOS host, whatever system it runs on; an entry whose name is
// no UTF-8 is made by 2.0 on Unix.
constexpr uint16_t ZipVersionWritten = 20;
// The hosts of "version made by" (its high byte) that decide how a name
// without the UTF-8 flag reads.
constexpr uint8_t ZipHostMsDos = 0;
constexpr uint8_t ZipHostUnix = 3;
constexpr uint8_t ZipHostOs2 = 6;
constexpr uint8_t ZipHostNtfs = 11;

constexpr uint16_t ZipMethodStored = 0;
constexpr uint16_t ZipMethodDeflated = 8;

// Reads little-endian fields from a byte range; running past its end means the
// archive is truncated or damaged and raises EZipFileError.
class ZipReader {
public:
    ZipReader(std::string_view bytes, size_t position) : bytes_(bytes), position_(position) {}

    uint16_t U16();
    uint32_t U32();
    std::string_view Bytes(size_t count);
    size_t Position() const { return position_; }

private:
    void Require(size_t count) const;

    std::string_view bytes_;
    size_t position_;
};

void PutU16(std::string &out, uint16_t value);
void PutU32(std::string &out, uint32_t value);

// The data of the first field with the id in an extra-field block, if any.
std::optional<std::string_view> FindZipExtraField(std::string_view extra, uint16_t id);

// Info-ZIP's Unicode path field: the UTF-8 name, bound by a CRC-32 to the
// header's name field. Info-ZIP's unzip takes names from archives made on DOS
// hosts as CP437 even when flagged UTF-8, but honours this field.
std::string ZipUnicodePathField(std::string_view name);
// The UTF-8 name of such a field, when it belongs to the header's name field.
std::optional<std::string> ZipUnicodePath(std::string_view extra, std::string_view headerName);

// The fields local header and central entry share (local offsets 4-25).
struct TZipEntryFields {
    uint16_t VersionNeeded = 20;
    uint16_t Flags = 0;
    uint16_t Method = ZipMethodDeflated;
    uint16_t Time = 0;
    uint16_t Date = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;

    void Read(ZipReader &in);
    void Write(std::string &out) const;
};

struct TZipLocalHeader {
    static constexpr size_t FixedSize = 30;

    TZipEntryFields Fields;
    std::string Name;
    std::string Extra;

    // Reads the header that starts with its signature at in's position.
    void Read(ZipReader &in);
    void Write(std::string &out) const;
    size_t Size() const { return FixedSize + Name.size() + Extra.size(); }
};

struct TZipCentralHeader {
    static constexpr size_t FixedSize = 46;

    uint16_t VersionMadeBy = 20;
    TZipEntryFields Fields;
    uint16_t DiskStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
    std::string Name;
    std::string Extra;
    std::string Comment;

    void Read(ZipReader &in);
    void Write(std::string &out) const;
    size_t Size() const { return FixedSize + Name.size() + Extra.size() + Comment.size(); }
};

struct TZipEndRecord {
    static constexpr size_t FixedSize = 22;

    uint16_t Disk = 0;
    uint16_t CentralDisk = 0;
    uint16_t EntriesOnDisk = 0;
    uint16_t TotalEntries = 0;
    uint32_t CentralSize = 0;
    uint32_t CentralOffset = 0;
    std::string Comment;

    void Read(ZipReader &in);
    void Write(std::string &out) const;
};

} // namespace qv
