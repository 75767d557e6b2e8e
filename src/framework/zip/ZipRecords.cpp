/*
 * Reads and writes the fixed little-endian records of a ZIP archive over byte strings. ZipReader
 * walks a string_view from a start position and throws EZipFileError before any read that would
 * run past the end, so each record's Read consumes exactly its bytes and leaves the reader at
 * whatever follows. PutU16 and PutU32 append the same byte order, and each Write mirrors its Read
 * field by field, taking the name, extra and comment lengths from the strings themselves. The
 * Unicode path helpers build and check an extra field that ties a UTF-8 name to the header's name
 * through its CRC-32.
 */
#include "framework/zip/ZipRecords.h"

#include "framework/zip/ZipCodec.h"
#include "framework/zip/ZipErrors.h"

namespace qv {

void ZipReader::Require(size_t count) const
{
    // The first test keeps the subtraction from wrapping when the reader was started past the end;
    // e.g. with 10 bytes at position 9, Require(2) throws because 2 is more than the 1 byte left.
    if (position_ > bytes_.size() || count > bytes_.size() - position_)
        throw EZipFileError("The zip file is truncated or damaged.");
}

uint16_t ZipReader::U16()
{
    Require(2);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes_.data() + position_);
    position_ += 2;
    // Little-endian: bytes 0x50 then 0x4B give 0x4B50; reading through unsigned char keeps a high
    // byte from sign-extending.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t ZipReader::U32()
{
    // The low half is read in its own statement because the order of two calls inside one
    // expression is unspecified, and the halves must come in file order.
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
}

std::string_view ZipReader::Bytes(size_t count)
{
    Require(count);
    // The view points into the reader's bytes, so it is only valid while those bytes are.
    const std::string_view part = bytes_.substr(position_, count);
    position_ += count;
    return part;
}

void PutU16(std::string &out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void PutU32(std::string &out, uint32_t value)
{
    PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

std::optional<std::string_view> FindZipExtraField(std::string_view extra, uint16_t id)
{
    // Each field is a 2-byte id and a 2-byte length before its data; fewer than 4 bytes left ends
    // the walk, so trailing bytes too short for a field are ignored.
    for (ZipReader in(extra, 0); in.Position() + 4 <= extra.size();) {
        const uint16_t fieldId = in.U16();
        const uint16_t length = in.U16();
        // A length that runs past the block ends the search instead of letting Bytes throw, so a
        // damaged block just yields no field.
        if (length > extra.size() - in.Position())
            break;
        const std::string_view data = in.Bytes(length);
        if (fieldId == id)
            return data;
    }
    return std::nullopt;
}

namespace {

constexpr uint8_t UnicodePathVersion = 1;

} // namespace

std::string ZipUnicodePathField(std::string_view name)
{
    std::string field;
    PutU16(field, ZipExtraUnicodePath);
    // The data length counts the version byte and the 4-byte CRC before the name: a 3-byte name
    // gives 8.
    PutU16(field, static_cast<uint16_t>(5 + name.size()));
    field += static_cast<char>(UnicodePathVersion);
    PutU32(field, ZipCrc32(name));
    field += name;
    return field;
}

std::optional<std::string> ZipUnicodePath(std::string_view extra, std::string_view headerName)
{
    const std::optional<std::string_view> field = FindZipExtraField(extra, ZipExtraUnicodePath);
    // At least the version byte and the CRC must be present, and a field of another version is not
    // read.
    if (!field || field->size() < 5 || static_cast<uint8_t>((*field)[0]) != UnicodePathVersion)
        return std::nullopt;
    // Starts one byte in, past the version, to read the CRC.
    ZipReader in(*field, 1);
    // A CRC that differs from the header name's means the name no longer matches this field, so
    // the field is not used.
    if (in.U32() != ZipCrc32(headerName))
        return std::nullopt;
    return std::string(field->substr(5));
}

namespace {

void ExpectSignature(ZipReader &in, uint32_t signature)
{
    // A wrong signature raises the same error as a truncation, so callers handle one kind of
    // damage.
    if (in.U32() != signature)
        throw EZipFileError("The zip file is truncated or damaged.");
}

} // namespace

void TZipEntryFields::Read(ZipReader &in)
{
    VersionNeeded = in.U16();
    Flags = in.U16();
    Method = in.U16();
    Time = in.U16();
    Date = in.U16();
    Crc32 = in.U32();
    CompressedSize = in.U32();
    UncompressedSize = in.U32();
}

void TZipEntryFields::Write(std::string &out) const
{
    PutU16(out, VersionNeeded);
    PutU16(out, Flags);
    PutU16(out, Method);
    PutU16(out, Time);
    PutU16(out, Date);
    PutU32(out, Crc32);
    PutU32(out, CompressedSize);
    PutU32(out, UncompressedSize);
}

void TZipLocalHeader::Read(ZipReader &in)
{
    ExpectSignature(in, ZipLocalSignature);
    Fields.Read(in);
    const uint16_t nameLength = in.U16();
    const uint16_t extraLength = in.U16();
    // The name and extra bytes follow the fixed 30 bytes in that order, their lengths having been
    // read just before them.
    Name = in.Bytes(nameLength);
    Extra = in.Bytes(extraLength);
}

void TZipLocalHeader::Write(std::string &out) const
{
    PutU32(out, ZipLocalSignature);
    Fields.Write(out);
    PutU16(out, static_cast<uint16_t>(Name.size()));
    PutU16(out, static_cast<uint16_t>(Extra.size()));
    out += Name;
    out += Extra;
}

void TZipCentralHeader::Read(ZipReader &in)
{
    ExpectSignature(in, ZipCentralSignature);
    VersionMadeBy = in.U16();
    Fields.Read(in);
    const uint16_t nameLength = in.U16();
    const uint16_t extraLength = in.U16();
    const uint16_t commentLength = in.U16();
    DiskStart = in.U16();
    InternalAttributes = in.U16();
    ExternalAttributes = in.U32();
    LocalHeaderOffset = in.U32();
    Name = in.Bytes(nameLength);
    Extra = in.Bytes(extraLength);
    Comment = in.Bytes(commentLength);
}

void TZipCentralHeader::Write(std::string &out) const
{
    PutU32(out, ZipCentralSignature);
    PutU16(out, VersionMadeBy);
    Fields.Write(out);
    PutU16(out, static_cast<uint16_t>(Name.size()));
    PutU16(out, static_cast<uint16_t>(Extra.size()));
    PutU16(out, static_cast<uint16_t>(Comment.size()));
    PutU16(out, DiskStart);
    PutU16(out, InternalAttributes);
    PutU32(out, ExternalAttributes);
    PutU32(out, LocalHeaderOffset);
    out += Name;
    out += Extra;
    out += Comment;
}

void TZipEndRecord::Read(ZipReader &in)
{
    ExpectSignature(in, ZipEndSignature);
    Disk = in.U16();
    CentralDisk = in.U16();
    EntriesOnDisk = in.U16();
    TotalEntries = in.U16();
    CentralSize = in.U32();
    CentralOffset = in.U32();
    // The comment length is the last fixed field and is read as the argument, directly before the
    // comment bytes it counts.
    Comment = in.Bytes(in.U16());
}

void TZipEndRecord::Write(std::string &out) const
{
    PutU32(out, ZipEndSignature);
    PutU16(out, Disk);
    PutU16(out, CentralDisk);
    PutU16(out, EntriesOnDisk);
    PutU16(out, TotalEntries);
    PutU32(out, CentralSize);
    PutU32(out, CentralOffset);
    PutU16(out, static_cast<uint16_t>(Comment.size()));
    out += Comment;
}

} // namespace qv
