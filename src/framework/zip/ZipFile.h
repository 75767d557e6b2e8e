#pragma once

#include "framework/zip/ZipCodec.h"
#include "framework/zip/ZipRecords.h"

#include <cstdint>
#include <deque>
#include <future>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

// One member of an archive: its local header with the data as stored (and the
// data descriptor that followed it, kept byte for byte), and its central entry.
struct TZipEntry {
    TZipLocalHeader Local;
    std::string Data;
    std::string Descriptor;
    TZipCentralHeader Central;
    // The name as text: UTF-8, folders separated by "/" (a stored "\" reads as "/").
    std::string Name;

    // MS-DOS date in the high 16 bits, time in the low 16 bits, local time.
    uint32_t DosDateTime() const { return uint32_t(Central.Fields.Date) << 16 | Central.Fields.Time; }
    uint32_t UncompressedSize() const { return Central.Fields.UncompressedSize; }
    uint32_t ExternalAttributes() const { return Central.ExternalAttributes; }
    uint16_t Method() const { return Central.Fields.Method; }
    bool IsFolder() const { return !Name.empty() && Name.back() == '/'; }
};

// An in-memory ZIP archive: stored and deflated entries, no encryption, no
// ZIP64, one disk. Entries are addressed by index in archive order; names are
// case-sensitive. Large new entries are compressed on other cores while the
// caller goes on adding; every read of the entries waits for them first, and the
// bytes are the same as if each had been compressed at once.
class TZipFile {
public:
    // Reads the archive (through its central directory) from the stream's
    // current position to its end, replacing the current content. Returns false,
    // leaving the archive as it was, when the bytes are no zip archive at all;
    // an archive that is truncated, damaged or ZIP64 raises EZipFileError.
    bool LoadFromStream(std::istream &stream);
    bool LoadFromFile(const std::string &FileName);

    void SaveToStream(std::ostream &stream) const;
    // Writes a temporary file beside FileName and renames it over FileName, so
    // the old archive survives any failure.
    void SaveToFile(const std::string &FileName) const;

    // The index of the entry named Name (replaced by an empty entry), or of a new
    // empty entry appended for it.
    int AddFile(const std::string &Name, uint32_t ExternalAttributes);
    void SetData(int Index, std::string_view Data);
    void SetFileDate(int Index, uint32_t DosDateTime);
    // Adds (or replaces) the entry ArchiveFolder/<file name of FileName> with the
    // file's content, the given attributes and MS-DOS date.
    bool AddFromFile(const std::string &FileName, const std::string &ArchiveFolder,
                     uint32_t Attributes, uint32_t FileDate);

    // The entry's uncompressed data, checked against its size and CRC-32.
    std::string GetData(int Index) const;

    // Writes the entry below Folder (with its folders when KeepFolderStructure,
    // else only its file name) and returns the path written; a folder entry only
    // creates its folder. Names that are absolute or climb with ".." are refused.
    std::string ExtractToFolder(int Index, const std::string &Folder, bool KeepFolderStructure) const;

    int Count() const { return static_cast<int>(entries_.size()); }
    const TZipEntry &Entry(int Index) const;
    const std::string &Comment() const { return comment_; }

private:
    struct PendingData {
        int index;
        std::future<TZipCompressed> result;
    };

    bool LoadFromBytes(std::string_view bytes);
    void CheckIndex(int Index) const;
    // The entry to change, its background compression (if any) finished first.
    TZipEntry &EntryToChange(int Index);
    void IndexNames();
    void SetOwnedData(int Index, std::string Data);
    void FinishData(int Index, TZipCompressed compressed) const;
    void FinishOldestData() const;
    void Settle() const;
    template <typename Sink> void Save(Sink &&write) const;

    // Mutable: finishing background compression completes entries that are
    // already there, which any reader may have to wait for.
    mutable std::vector<TZipEntry> entries_;
    mutable std::deque<PendingData> pending_;
    // Entry index by name (the first of equal names), so adding many files stays linear.
    std::unordered_map<std::string, int> indexByName_;
    std::string comment_;
};

} // namespace qv
