#include "framework/zip/ZipFile.h"

#include "framework/zip/ZipCodec.h"
#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipInputFile.h"
#include "framework/zip/ZipSpool.h"
#include "framework/zip/ZipWorkers.h"
#include "platform/FileReplacement.h"
#include "platform/Utf8Text.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace qv {

namespace {

constexpr size_t ReadPieceSize = 256 * 1024;
// Pieces queued or compressed but not yet written, per thread and in bytes in
// all: enough that a thread held up (on a busy machine) holds up no other,
// little enough that memory stays small whatever the archive.
constexpr size_t PendingPiecesPerThread = 32;
constexpr uint64_t PendingBytes = 64 << 20;
// What an empty deflate stream is: the data of an entry without data.
const std::string EmptyDeflateStream("\x03\x00", 2);

// The calling thread's room for a piece and the window before it, kept from
// piece to piece instead of fresh memory (and its page faults) for each.
char *PieceRoom(size_t size)
{
    thread_local std::unique_ptr<char[]> room;
    thread_local size_t capacity = 0;
    if (size > capacity) {
        room = std::make_unique_for_overwrite<char[]>(size);
        capacity = size;
    }
    return room.get();
}

// A name that needs the UTF-8 flag and the Unicode path field. Other bytes
// than ASCII that are no UTF-8 go unflagged, as the file system had them:
// readers that trust flag bit 11 (Python's zipfile) refuse a whole archive in
// which one flagged name is anything else.
bool NeedsUtf8Marks(std::string_view name)
{
    return ClassifyTextBytes(name) == TextBytes::Utf8;
}

// A name that is neither ASCII nor UTF-8: bytes as the file system had them.
// Its entry is marked as made on Unix, where zip tools take such a name as
// the bytes it is, instead of reading it as CP437 as they do for MS-DOS.
bool KeepsNameBytes(std::string_view name)
{
    return ClassifyTextBytes(name) == TextBytes::Other;
}

// External attributes as Unix zip tools write them: the file's mode in the
// high 16 bits, the MS-DOS attributes in the low byte.
uint32_t UnixExternalAttributes(uint32_t dosAttributes, uint32_t mode)
{
    return (mode & 0xFFFF) << 16 | (dosAttributes & 0xFF);
}

// The mode of an entry whose data has no file behind it: a regular file,
// read and write for its owner unless read-only, read for the others.
uint32_t DefaultEntryMode(uint32_t dosAttributes)
{
    constexpr uint32_t DosReadOnly = 0x01;
    return S_IFREG | (dosAttributes & DosReadOnly ? 0444 : 0644);
}

// The current local time as an MS-DOS date and time (2-second steps, 1980-2107).
uint32_t DosDateTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
    const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
    return date << 16 | time;
}

void SetDosDateTime(TZipEntryFields &fields, uint32_t dosDateTime)
{
    fields.Date = static_cast<uint16_t>(dosDateTime >> 16);
    fields.Time = static_cast<uint16_t>(dosDateTime & 0xFFFF);
}

std::string UnsupportedMethodText(uint16_t method)
{
    switch (method) {
    case 9: return "Deflate64";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "XZ";
    case 98: return "PPMd";
    default: return "method " + std::to_string(method);
    }
}

} // namespace

TZipFile::TZipFile() = default;

TZipFile::~TZipFile()
{
    // The tasks still running read sources this object owns.
    for (PendingChunk &chunk : pending_)
        chunk.result.wait();
}

TZipFile::TZipFile(TZipFile &&) noexcept = default;
TZipFile &TZipFile::operator=(TZipFile &&) noexcept = default;

void TZipFile::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception("Index out of range.");
}

const TZipEntry &TZipFile::Entry(int Index) const
{
    CheckIndex(Index);
    Settle();
    return entries_[static_cast<size_t>(Index)];
}

TZipEntry &TZipFile::EntryToChange(int Index)
{
    CheckIndex(Index);
    if (places_[static_cast<size_t>(Index)].where == Where::Pending)
        Settle();
    return entries_[static_cast<size_t>(Index)];
}

void TZipFile::IndexNames()
{
    indexByName_.clear();
    for (int i = 0; i < Count(); ++i)
        indexByName_.try_emplace(entries_[static_cast<size_t>(i)].Name, i);
}

void TZipFile::SpoolBeside(const std::string &FileName)
{
    spoolTarget_ = FileName;
}

TZipSpool &TZipFile::SpoolFile() const
{
    if (!spool_)
        spool_ = std::make_unique<TZipSpool>(spoolTarget_);
    return *spool_;
}

int TZipFile::AddFile(const std::string &Name, uint32_t ExternalAttributes)
{
    return addEntry(Name, ExternalAttributes, DefaultEntryMode(ExternalAttributes));
}

int TZipFile::addEntry(const std::string &Name, uint32_t ExternalAttributes, uint32_t mode)
{
    std::string name = Name;
    std::replace(name.begin(), name.end(), '\\', '/');
    // The name must fit its 16-bit length, and again into the Unicode path field.
    if (name.size() > 0xFFFF - ZipUnicodePathField("").size())
        throw EZipFileError("\"" + name + "\" is too long for an entry name.");
    const auto [found, added] = indexByName_.try_emplace(name, Count());
    const int index = found->second;
    if (added) {
        entries_.emplace_back();
        places_.emplace_back();
    }
    TZipEntry &entry = EntryToChange(index);
    entry = TZipEntry{};
    entry.Name = name;
    entry.Local.Name = name;
    if (NeedsUtf8Marks(name))
        entry.Local.Extra = ZipUnicodePathField(name);
    entry.Central.ExternalAttributes =
        KeepsNameBytes(name) ? UnixExternalAttributes(ExternalAttributes, mode) : ExternalAttributes;
    StartData(index, 0); // an entry is always complete: here the empty deflate stream
    return index;
}

// Sets everything but the compressed size and the CRC-32, which come when the
// data is compressed; data of no bytes is the empty deflate stream at once.
void TZipFile::StartData(int Index, uint64_t size)
{
    TZipEntry &entry = EntryToChange(Index);
    if (size >= ZipSize64Marker)
        throw EZipFileError("\"" + entry.Name + "\" is 4 GiB or larger; ZIP64 is not supported.");
    entry.Descriptor.clear();
    TZipEntryFields &fields = entry.Local.Fields;
    fields.VersionNeeded = ZipVersionWritten;
    fields.Flags = NeedsUtf8Marks(entry.Local.Name) ? ZipFlagUtf8 : 0;
    fields.Method = ZipMethodDeflated;
    SetDosDateTime(fields, DosDateTimeNow());
    fields.UncompressedSize = static_cast<uint32_t>(size);
    fields.Crc32 = 0;
    fields.CompressedSize = size == 0 ? static_cast<uint32_t>(EmptyDeflateStream.size()) : 0;
    TZipCentralHeader &central = entry.Central;
    central.VersionMadeBy = KeepsNameBytes(entry.Local.Name) ? uint16_t(ZipHostUnix << 8 | ZipVersionWritten)
                                                             : ZipVersionWritten;
    central.Fields = fields;
    central.Name = entry.Local.Name;
    central.Extra = entry.Local.Extra;
    central.Comment.clear();
    central.DiskStart = 0;
    central.InternalAttributes = 0;
    central.LocalHeaderOffset = 0;
    places_[static_cast<size_t>(Index)] = Place{size == 0 ? Where::Empty : Where::Pending};
}

void TZipFile::SetData(int Index, std::string_view Data)
{
    StartData(Index, Data.size());
    if (Data.empty())
        return;
    auto data = std::make_shared<const std::string>(Data);
    CompressInPieces(Index, Data.size(), [data](char *out, uint64_t offset, size_t count) {
        std::copy_n(data->data() + offset, count, out);
    });
}

// Queues the pieces of the entry's data for compression, writing finished
// ones meanwhile so that the pieces pending stay within bounds.
void TZipFile::CompressInPieces(int Index, uint64_t size, ChunkReader read)
{
    if (!workers_) {
        workers_ = std::make_unique<ZipWorkers>();
        // A queued piece keeps its file open until it is read: on a machine
        // with many cores the pieces per thread alone could exceed the files
        // this process may open.
        pendingLimit_ = std::max<size_t>(
            2, std::min(PendingPiecesPerThread * workers_->Threads(), FilesForQueuedTasks()));
    }
    for (uint64_t offset = 0; offset < size;) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(ZipChunkSize, size - offset));
        const bool last = offset + length == size;
        while (!pending_.empty() && (pending_.size() >= pendingLimit_ || pendingBytes_ + length > PendingBytes))
            FinishOldestChunk();
        auto task = [read, offset, length, last]() mutable {
            const size_t window = static_cast<size_t>(std::min<uint64_t>(offset, ZipWindowSize));
            char *room = PieceRoom(window + length);
            read(room, offset - window, window + length);
            // The task's result lives until the piece is written; the file
            // need not stay open that long.
            read = nullptr;
            return ZipCompressChunk({room, window}, {room + window, length}, last);
        };
        pending_.push_back({Index, offset == 0, last, length, workers_->Submit(std::move(task))});
        pendingBytes_ += length;
        offset += length;
    }
    if (workers_->Threads() == 0)
        Settle(); // done already: written at once
}

// Writes a finished piece after the ones before it: the first with the entry's
// local header, the last with the header's CRC-32 and sizes made right.
void TZipFile::FinishChunk(PendingChunk &chunk) const
{
    TZipChunk piece = chunk.result.get();
    TZipEntry &entry = entries_[static_cast<size_t>(chunk.index)];
    Place &place = places_[static_cast<size_t>(chunk.index)];
    TZipSpool &spool = SpoolFile();
    TZipEntryFields &fields = entry.Local.Fields;
    fields.Crc32 = chunk.first ? piece.Crc32 : ZipCrc32Combine(fields.Crc32, piece.Crc32, piece.InputSize);
    if (uint64_t(fields.CompressedSize) + piece.Data.size() >= ZipSize64Marker)
        throw EZipFileError("\"" + entry.Name + "\" compresses to 4 GiB or more; ZIP64 is not supported.");
    fields.CompressedSize += static_cast<uint32_t>(piece.Data.size());
    std::string header;
    if (chunk.first) {
        // A one-piece entry's header is right at once; a longer one's is made
        // right after its last piece.
        entry.Local.Write(header);
        place.recordOffset = spool.Size();
        place.dataOffset = place.recordOffset + header.size();
        place.headerWritten = true;
    }
    spool.Append(header, piece.Data);
    if (!chunk.last)
        return;
    if (!chunk.first) {
        std::string sizes;
        PutU32(sizes, fields.Crc32);
        PutU32(sizes, fields.CompressedSize);
        PutU32(sizes, fields.UncompressedSize);
        spool.Patch(sizes, place.recordOffset + 14);
    }
    entry.Central.Fields.Crc32 = fields.Crc32;
    entry.Central.Fields.CompressedSize = fields.CompressedSize;
    place.where = Where::Spool;
}

void TZipFile::FinishOldestChunk() const
{
    PendingChunk chunk = std::move(pending_.front());
    pending_.pop_front();
    pendingBytes_ -= chunk.length;
    try {
        FinishChunk(chunk);
    } catch (...) {
        // The entry stays incomplete: the archive can no longer be saved.
        failed_ = std::current_exception();
        throw;
    }
}

void TZipFile::Settle() const
{
    while (!pending_.empty())
        FinishOldestChunk();
}

void TZipFile::SetFileDate(int Index, uint32_t DosDateTime)
{
    // Only the time moves to the central entry: copying all local fields would
    // zero the sizes of a loaded entry whose local header left them to a descriptor.
    CheckIndex(Index);
    TZipEntry &entry = entries_[static_cast<size_t>(Index)];
    SetDosDateTime(entry.Local.Fields, DosDateTime);
    SetDosDateTime(entry.Central.Fields, DosDateTime);
    const Place &place = places_[static_cast<size_t>(Index)];
    if (place.headerWritten) {
        std::string time;
        PutU16(time, entry.Local.Fields.Time);
        PutU16(time, entry.Local.Fields.Date);
        SpoolFile().Patch(time, place.recordOffset + 10);
    }
}

bool TZipFile::AddFromFile(const std::string &FileName, const std::string &ArchiveFolder,
                           uint32_t Attributes, uint32_t FileDate)
{
    std::string name = ArchiveFolder;
    if (!name.empty() && name.back() != '/' && name.back() != '\\')
        name += '/';
    name += std::filesystem::path(FileName).filename().string();
    auto file = std::make_shared<const ZipInputFile>(FileName);
    const int index = addEntry(name, Attributes, file->Mode());
    StartData(index, file->Size());
    SetFileDate(index, FileDate); // before the header is written
    if (file->Size() > 0)
        CompressInPieces(index, file->Size(), [file](char *out, uint64_t offset, size_t count) {
            file->ReadInto(out, offset, count);
        });
    return true;
}

const ZipSource &TZipFile::SourceOf(int Index) const
{
    static const ZipBytes emptyStream(EmptyDeflateStream);
    switch (places_[static_cast<size_t>(Index)].where) {
    case Where::Empty: return emptyStream;
    case Where::Archive: return *archive_;
    case Where::Spool: return *spool_;
    case Where::Pending: break;
    }
    if (failed_)
        std::rethrow_exception(failed_);
    throw EZipFileError("\"" + entries_[static_cast<size_t>(Index)].Name + "\" has no data yet.");
}

std::string TZipFile::StoredData(int Index) const
{
    const TZipEntry &entry = Entry(Index);
    const Place &place = places_[static_cast<size_t>(Index)];
    return SourceOf(Index).Read(place.where == Where::Empty ? 0 : place.dataOffset, entry.CompressedSize());
}

void TZipFile::ReadData(int Index, const std::function<void(std::string_view)> &write) const
{
    const TZipEntry &entry = Entry(Index);
    const TZipEntryFields &fields = entry.Central.Fields;
    if (fields.Flags & ZipFlagEncrypted)
        throw EZipFileError("\"" + entry.Name + "\" is encrypted; encrypted entries are not supported.");
    if (fields.Method != ZipMethodStored && fields.Method != ZipMethodDeflated)
        throw EZipFileError("\"" + entry.Name + "\" is compressed with " + UnsupportedMethodText(fields.Method) +
                            ", which is not supported.");
    const ZipSource &source = SourceOf(Index);
    const Place &place = places_[static_cast<size_t>(Index)];
    uint64_t offset = place.where == Where::Empty ? 0 : place.dataOffset;
    uint32_t crc = 0;
    uint64_t produced = 0;
    const auto checked = [&](std::string_view piece) {
        crc = ZipCrc32Update(crc, piece);
        produced += piece.size();
        write(piece);
    };
    ZipInflater inflater(fields.UncompressedSize);
    auto buffer = std::make_unique_for_overwrite<char[]>(ReadPieceSize);
    for (uint64_t left = fields.CompressedSize; left > 0 && !inflater.Done();) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(left, ReadPieceSize));
        source.ReadInto(buffer.get(), offset, length);
        const std::string_view piece(buffer.get(), length);
        if (fields.Method == ZipMethodStored)
            checked(piece);
        else if (!inflater.Feed(piece, checked))
            throw EZipFileError("The compressed data of \"" + entry.Name + "\" is damaged.");
        offset += length;
        left -= length;
    }
    if (produced != fields.UncompressedSize || crc != fields.Crc32)
        throw EZipFileCRCError("CRC Error in \"" + entry.Name + "\".");
}

std::string TZipFile::GetData(int Index) const
{
    std::string data;
    ReadData(Index, [&](std::string_view piece) { data += piece; });
    return data;
}

} // namespace qv
