#pragma once

#include "framework/zip/ZipCodec.h"
#include "framework/zip/ZipRecords.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class TZipSpool;
class ZipSink;
class ZipSource;
class ZipWorkers;

// One member of an archive: its local header (and the data descriptor that
// followed its data, kept byte for byte) and its central entry. The data
// itself stays where it is stored (TZipFile::StoredData).
struct TZipEntry {
    TZipLocalHeader Local;
    std::string Descriptor;
    TZipCentralHeader Central;
    // The name as text: UTF-8, folders separated by "/" (a stored "\" reads as "/").
    std::string Name;

    // MS-DOS date in the high 16 bits, time in the low 16 bits, local time.
    uint32_t DosDateTime() const { return uint32_t(Central.Fields.Date) << 16 | Central.Fields.Time; }
    uint32_t UncompressedSize() const { return Central.Fields.UncompressedSize; }
    uint32_t CompressedSize() const { return Central.Fields.CompressedSize; }
    uint32_t ExternalAttributes() const { return Central.ExternalAttributes; }
    uint16_t Method() const { return Central.Fields.Method; }
    bool IsFolder() const { return !Name.empty() && Name.back() == '/'; }
};

// A ZIP archive: stored and deflated entries, no encryption, no ZIP64, one
// disk. Entries are addressed by index in archive order; names are
// case-sensitive.
//
// Memory does not grow with the data: a loaded archive keeps only its
// directory and reads entry data from its file when asked; new entries are
// compressed on the usable cores, in pieces, and written as they finish to a
// temporary file (beside the archive's target after SpoolBeside, so that
// saving there only completes that file). Every read of the entries waits for
// the compression in progress; the bytes are the same whatever the cores.
class TZipFile {
public:
    TZipFile();
    ~TZipFile();
    TZipFile(TZipFile &&) noexcept;
    TZipFile &operator=(TZipFile &&) noexcept;

    // Reads the archive (through its central directory) from the stream's
    // current position to its end, replacing the current content. Returns false,
    // leaving the archive as it was, when the bytes are no zip archive at all;
    // an archive that is truncated, damaged or ZIP64 raises EZipFileError.
    bool LoadFromStream(std::istream &stream);
    // The same for a file, which stays open as long as its entries are used.
    bool LoadFromFile(const std::string &FileName);

    void SaveToStream(std::ostream &stream) const;
    // Writes a temporary file beside FileName and renames it over FileName,
    // flushed to disk first, so the old archive survives any failure.
    void SaveToFile(const std::string &FileName) const;
    // Data added from now on goes to a temporary file beside FileName; where
    // that folder cannot take one, to the system's temporary folder.
    void SpoolBeside(const std::string &FileName);

    // The index of the entry named Name (replaced by an empty entry), or of a new
    // empty entry appended for it.
    int AddFile(const std::string &Name, uint32_t ExternalAttributes);
    void SetData(int Index, std::string_view Data);
    void SetFileDate(int Index, uint32_t DosDateTime);
    // Adds (or replaces) the entry ArchiveFolder/<file name of FileName> with the
    // file's content, the given attributes and MS-DOS date. The file is opened
    // at once; it is read and compressed meanwhile, and a read error raises from
    // a later call.
    bool AddFromFile(const std::string &FileName, const std::string &ArchiveFolder,
                     uint32_t Attributes, uint32_t FileDate);

    // The entry's uncompressed data, checked against its size and CRC-32.
    std::string GetData(int Index) const;
    // The same, handed on piece by piece; the check comes after the last piece.
    void ReadData(int Index, const std::function<void(std::string_view)> &write) const;
    // The entry's data as stored (compressed).
    std::string StoredData(int Index) const;

    // Writes the entry below Folder (with its folders when KeepFolderStructure,
    // else only its file name) and returns the path written; a folder entry only
    // creates its folder. See TZipExtraction.
    std::string ExtractToFolder(int Index, const std::string &Folder, bool KeepFolderStructure) const;

    int Count() const { return static_cast<int>(entries_.size()); }
    const TZipEntry &Entry(int Index) const;
    const std::string &Comment() const { return comment_; }

private:
    // AddFile with the Unix mode an entry whose name keeps its bytes is marked with.
    int addEntry(const std::string &Name, uint32_t ExternalAttributes, uint32_t mode);
    // Where an entry's data is.
    enum class Where { Empty, Archive, Spool, Pending };
    struct Place {
        Where where = Where::Empty;
        uint64_t recordOffset = 0; // of the local header in the spool
        uint64_t dataOffset = 0;   // in the archive or the spool
        bool headerWritten = false;
    };
    struct PendingChunk {
        int index;
        bool first;
        bool last;
        size_t length; // of the data it compresses
        std::future<TZipChunk> result;
    };
    using ChunkReader = std::function<void(char *out, uint64_t offset, size_t count)>;

    bool Load(std::shared_ptr<const ZipSource> source);
    void CheckIndex(int Index) const;
    // The entry to change, its compression (if any) finished first.
    TZipEntry &EntryToChange(int Index);
    void IndexNames();
    void StartData(int Index, uint64_t size);
    void CompressInPieces(int Index, uint64_t size, ChunkReader read);
    void FinishChunk(PendingChunk &chunk) const;
    void FinishOldestChunk() const;
    void Settle() const;
    TZipSpool &SpoolFile() const;
    const ZipSource &SourceOf(int Index) const;
    bool CanFinishSpoolAs(const std::string &FileName) const;
    void FinishSpool() const;
    // Settles the data and checks that the classic format can hold the
    // archive; the offsets of the local headers, and of the central directory last.
    std::vector<uint64_t> Layout() const;
    void Save(ZipSink &sink) const;
    std::string CentralDirectory(const std::vector<uint64_t> &layout) const;

    // Mutable: finishing compression completes entries that are already
    // there, which any reader may have to wait for.
    mutable std::vector<TZipEntry> entries_;
    mutable std::vector<Place> places_;
    mutable std::deque<PendingChunk> pending_;
    mutable uint64_t pendingBytes_ = 0;
    size_t pendingLimit_ = 2; // pieces, set with the workers
    mutable std::exception_ptr failed_; // a compression that failed spoils the archive
    mutable std::unique_ptr<TZipSpool> spool_;
    mutable std::shared_ptr<const ZipSource> archive_;
    std::unique_ptr<ZipWorkers> workers_;
    std::string spoolTarget_;
    // Entry index by name (the first of equal names), so adding many files stays linear.
    std::unordered_map<std::string, int> indexByName_;
    std::string comment_;
};

} // namespace qv
