#include "framework/zip/ZipFile.h"

#include "framework/zip/ZipCodec.h"
#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipInputFile.h"

#include <QSaveFile>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <sched.h>
#include <thread>

namespace qv {

namespace {

constexpr size_t MaxEntries = 0xFFFF;
// Smaller data is compressed at once: a thread would cost more than it saves.
constexpr size_t BackgroundCompressionThreshold = 64 * 1024;
constexpr uint16_t VersionOfNewEntries = 20;

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

// The cores this process may run on (taskset and cpusets included).
size_t UsableCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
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

// The entry's path below an extraction folder: "/"-separated components
// without empty or "." ones. An absolute name, one that climbs with "..", or
// one holding a zero byte could reach outside that folder and is refused.
std::vector<std::string> SafeComponents(const TZipEntry &entry)
{
    const std::string &name = entry.Name;
    if (name.starts_with('/') || name.find('\0') != std::string::npos)
        throw EZipFileError("\"" + name + "\" has an unsafe name; it is not extracted.");
    std::vector<std::string> components;
    for (size_t begin = 0; begin <= name.size();) {
        const size_t end = std::min(name.find('/', begin), name.size());
        const std::string part = name.substr(begin, end - begin);
        if (part == "..")
            throw EZipFileError("\"" + name + "\" has an unsafe name; it is not extracted.");
        if (!part.empty() && part != ".")
            components.push_back(part);
        begin = end + 1;
    }
    return components;
}

// Writes a temporary file beside fileName, then renames it over fileName; on
// any failure the temporary file is removed and fileName keeps its content.
template <typename Producer> void ReplaceFile(const std::string &fileName, Producer &&produce)
{
    QSaveFile file(QString::fromStdString(fileName));
    const auto fail = [&](const char *what) {
        throw Exception(std::string(what) + " \"" + fileName + "\". " + file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail("Cannot create file");
    produce([&](std::string_view bytes) {
        if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            fail("Cannot write file");
    });
    if (!file.commit())
        fail("Cannot write file");
}

} // namespace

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
    if (std::any_of(pending_.begin(), pending_.end(), [&](const PendingData &p) { return p.index == Index; }))
        Settle();
    return entries_[static_cast<size_t>(Index)];
}

void TZipFile::FinishData(int Index, TZipCompressed compressed) const
{
    TZipEntry &entry = entries_[static_cast<size_t>(Index)];
    entry.Data = std::move(compressed.Data);
    for (TZipEntryFields *fields : {&entry.Local.Fields, &entry.Central.Fields}) {
        fields->Crc32 = compressed.Crc32;
        fields->CompressedSize = static_cast<uint32_t>(entry.Data.size());
    }
}

void TZipFile::FinishOldestData() const
{
    PendingData oldest = std::move(pending_.front());
    pending_.pop_front();
    FinishData(oldest.index, oldest.result.get());
}

void TZipFile::Settle() const
{
    while (!pending_.empty())
        FinishOldestData();
}

void TZipFile::IndexNames()
{
    indexByName_.clear();
    for (int i = 0; i < Count(); ++i)
        indexByName_.try_emplace(entries_[static_cast<size_t>(i)].Name, i);
}

int TZipFile::AddFile(const std::string &Name, uint32_t ExternalAttributes)
{
    std::string name = Name;
    std::replace(name.begin(), name.end(), '\\', '/');
    // The name must fit its 16-bit length, and again into the Unicode path field.
    if (name.size() > 0xFFFF - ZipUnicodePathField("").size())
        throw EZipFileError("\"" + name + "\" is too long for an entry name.");
    const auto [found, added] = indexByName_.try_emplace(name, Count());
    const int index = found->second;
    if (added)
        entries_.emplace_back();
    TZipEntry &entry = EntryToChange(index);
    entry = TZipEntry{};
    entry.Name = name;
    entry.Local.Name = name;
    if (!IsAscii(name))
        entry.Local.Extra = ZipUnicodePathField(name);
    entry.Central.ExternalAttributes = ExternalAttributes;
    SetData(index, {}); // an entry is always complete: here the empty deflate stream
    return index;
}

void TZipFile::SetData(int Index, std::string_view Data)
{
    SetOwnedData(Index, std::string(Data));
}

// Sets everything but the compressed bytes and the CRC-32 at once; those come
// from compressing now or, for large data, from a background task.
void TZipFile::SetOwnedData(int Index, std::string Data)
{
    TZipEntry &entry = EntryToChange(Index);
    if (Data.size() >= ZipSize64Marker)
        throw EZipFileError("\"" + entry.Name + "\" is 4 GiB or larger; ZIP64 is not supported.");
    entry.Descriptor.clear();
    TZipEntryFields &fields = entry.Local.Fields;
    fields.VersionNeeded = VersionOfNewEntries;
    fields.Flags = IsAscii(entry.Local.Name) ? 0 : ZipFlagUtf8;
    fields.Method = ZipMethodDeflated;
    SetDosDateTime(fields, DosDateTimeNow());
    fields.UncompressedSize = static_cast<uint32_t>(Data.size());
    TZipCentralHeader &central = entry.Central;
    central.VersionMadeBy = VersionOfNewEntries;
    central.Fields = fields;
    central.Name = entry.Local.Name;
    central.Extra = entry.Local.Extra;
    central.Comment.clear();
    central.DiskStart = 0;
    central.InternalAttributes = 0;
    central.LocalHeaderOffset = 0;

    const size_t cores = UsableCores();
    if (Data.size() < BackgroundCompressionThreshold || cores < 2) {
        FinishData(Index, ZipCompress(Data));
        return;
    }
    // At most one task per core, which also bounds the uncompressed data held.
    if (pending_.size() >= cores)
        FinishOldestData();
    pending_.push_back({Index, std::async(std::launch::async, [data = std::move(Data)] { return ZipCompress(data); })});
}

void TZipFile::SetFileDate(int Index, uint32_t DosDateTime)
{
    // Only the time moves to the central entry: copying all local fields would
    // zero the sizes of a loaded entry whose local header left them to a descriptor.
    // A background compression of this entry touches no time field: no need to wait.
    CheckIndex(Index);
    TZipEntry &entry = entries_[static_cast<size_t>(Index)];
    SetDosDateTime(entry.Local.Fields, DosDateTime);
    SetDosDateTime(entry.Central.Fields, DosDateTime);
}

bool TZipFile::AddFromFile(const std::string &FileName, const std::string &ArchiveFolder,
                           uint32_t Attributes, uint32_t FileDate)
{
    std::string name = ArchiveFolder;
    if (!name.empty() && name.back() != '/' && name.back() != '\\')
        name += '/';
    name += std::filesystem::path(FileName).filename().string();
    std::string content = ZipInputFile(FileName).ReadAll();
    const int index = AddFile(name, Attributes);
    SetOwnedData(index, std::move(content));
    SetFileDate(index, FileDate);
    return true;
}

std::string TZipFile::GetData(int Index) const
{
    const TZipEntry &entry = Entry(Index);
    const TZipEntryFields &fields = entry.Central.Fields;
    if (fields.Flags & ZipFlagEncrypted)
        throw EZipFileError("\"" + entry.Name + "\" is encrypted; encrypted entries are not supported.");
    std::string data;
    if (fields.Method == ZipMethodStored) {
        data = entry.Data;
    } else if (fields.Method == ZipMethodDeflated) {
        std::optional<std::string> inflated = ZipInflate(entry.Data, fields.UncompressedSize);
        if (!inflated)
            throw EZipFileError("The compressed data of \"" + entry.Name + "\" is damaged.");
        data = std::move(*inflated);
    } else {
        throw EZipFileError("\"" + entry.Name + "\" is compressed with " + UnsupportedMethodText(fields.Method) +
                            ", which is not supported.");
    }
    if (data.size() != fields.UncompressedSize || ZipCrc32(data) != fields.Crc32)
        throw EZipFileCRCError("CRC Error in \"" + entry.Name + "\".");
    return data;
}

std::string TZipFile::ExtractToFolder(int Index, const std::string &Folder, bool KeepFolderStructure) const
{
    const TZipEntry &entry = Entry(Index);
    std::vector<std::string> components = SafeComponents(entry);
    std::string fileName;
    if (!entry.IsFolder() && !components.empty()) {
        fileName = components.back();
        components.pop_back();
    }
    std::filesystem::path target = Folder;
    if (KeepFolderStructure)
        for (const std::string &component : components)
            target /= component;
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error)
        throw Exception("Cannot create folder \"" + target.string() + "\". " + error.message());
    if (fileName.empty())
        return target.string();
    target /= fileName;
    const std::string data = GetData(Index);
    ReplaceFile(target.string(), [&](auto &&write) { write(data); });
    return target.string();
}

template <typename Sink> void TZipFile::Save(Sink &&write) const
{
    // Everything is measured before the first byte goes out, so an archive the
    // classic format cannot hold is refused without writing anything.
    Settle();
    if (entries_.size() > MaxEntries)
        throw EZipFileError("A zip file cannot hold more than 65535 entries.");
    std::vector<uint32_t> offsets;
    uint64_t position = 0;
    for (const TZipEntry &entry : entries_) {
        offsets.push_back(static_cast<uint32_t>(position));
        position += entry.Local.Size() + entry.Data.size() + entry.Descriptor.size();
    }
    const uint64_t centralOffset = position;
    for (const TZipEntry &entry : entries_)
        position += entry.Central.Size();
    const uint64_t centralSize = position - centralOffset;
    if (position + TZipEndRecord::FixedSize + comment_.size() >= ZipSize64Marker)
        throw EZipFileError("The zip file would reach 4 GiB; ZIP64 is not supported.");

    for (const TZipEntry &entry : entries_) {
        std::string header;
        entry.Local.Write(header);
        write(header);
        write(entry.Data);
        write(entry.Descriptor);
    }
    std::string tail;
    for (size_t i = 0; i < entries_.size(); ++i) {
        TZipCentralHeader central = entries_[i].Central;
        central.LocalHeaderOffset = offsets[i];
        central.Write(tail);
    }
    TZipEndRecord end;
    end.EntriesOnDisk = end.TotalEntries = static_cast<uint16_t>(entries_.size());
    end.CentralSize = static_cast<uint32_t>(centralSize);
    end.CentralOffset = static_cast<uint32_t>(centralOffset);
    end.Comment = comment_;
    end.Write(tail);
    write(tail);
}

void TZipFile::SaveToStream(std::ostream &stream) const
{
    Save([&](std::string_view bytes) {
        if (!stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            throw Exception("Cannot write the zip file.");
    });
}

void TZipFile::SaveToFile(const std::string &FileName) const
{
    ReplaceFile(FileName, [&](auto &&write) { Save(write); });
}

} // namespace qv
