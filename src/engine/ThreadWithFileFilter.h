#pragma once

#include "engine/FileList.h"
#include "platform/DirListing.h"
#include "platform/FolderLookahead.h"
#include "framework/worker/ProgressThread.h"
#include "framework/values/TypedValueDateTime.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class FtpSession;
struct FtpEntry;
struct FtpListing;

// One attachment of a received message: the name the message gives it (never
// trusted as a path) and the private file that holds its content.
struct TAttachmentFile {
    std::string FileName;
    std::string StoredPath;
};

// What SaveMessageAttachments did with one message's attachments.
struct TAttachmentsSaved {
    // Complete in the download folder and listed.
    int Kept = 0;
    // Passed the filter but could not be put in the download folder.
    int Failed = 0;
};

// The name an attachment is saved under: the part after the last "/" or "\"
// without leading dots, control characters turned into "_", "attachment" for
// "", cut to 255 bytes keeping the extension.
std::string SafeAttachmentName(const std::string &fileName);

// The base of every source and action worker: the item's filter and folder,
// and the run's file list with the operations that fill it.
class TThreadWithFileFilter : public TXProgressThread {
public:
    // Sources only: delete what was fetched at its origin.
    bool DeleteSource = false;
    // Files looked at by the scans; shown as the text of step FileStep.
    int FileCount = 0;
    // The item's filter values, constants expanded.
    TStringList Filter;
    // The run's list, set by the job; a test run makes its own on the first add.
    TFileList *FileList = nullptr;
    int FileStep = 2;
    // The item's folder, constants expanded.
    std::string Folder;
    // A test run of the item alone: records get display values.
    bool Standalone = false;

    // Takes the item's folder and filter values, expanding the constants in
    // them. Called once, before the worker runs.
    virtual void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
                       bool deleteSource);

    // The first record of the file in list; nullptr when none (or no list).
    static TFileRecord *FindFileRecord(const TFileList *list, const std::string &folder, const std::string &name);

    // The record of the file in list, or without a list in FileList, added
    // when the file is not there yet; nullptr when there is no list to add to
    // (a job's worker before the job handed it one). In a test run the record
    // also gets FullFilename and, when known, Size (>= 0), Date (not NullDate)
    // and Attributes (>= 0) for display. A scan gives the root folder it
    // found the file under (TFileList::Root).
    TFileRecord *AddFileRecord(std::string_view folder, std::string_view name, std::string_view subfolder,
                               std::int64_t size, TDateTime date, int attr, TFileList *list = nullptr,
                               std::string_view root = {});
    // AddFileRecord for the many files of a scan: a job's list keeps the file
    // without making a record of it.
    void ListFile(std::string_view folder, std::string_view name, std::string_view subfolder, std::int64_t size,
                  TDateTime date, int attr, TFileList *list = nullptr, std::string_view root = {});
    // Adds the file folder/name as the disk has it; nullptr when it is no file.
    TFileRecord *AddExistingFile(const std::string &folder, const std::string &name);
    // Lists a file an action made (job runs: no display values).
    void AddNewFile(std::string_view folder, std::string_view name, std::string_view subfolder, TFileList *list);
    void AddNewFilePath(std::string_view path, std::string_view subfolder, TFileList *list);
    // Empties the slot of the file in FileList; false when it is not listed.
    bool RemoveFileRecord(std::string_view folder, std::string_view name);

    // The scans of the sources (FolderScan.cpp).

    // True when a line of masks, empty lines included, matches text (a mask
    // the whole text, a regular expression anywhere in it); false for no lines.
    static bool MatchesAnyMask(const std::string &text, const TStringList &masks, bool caseSensitive,
                               bool isRegex);
    // Creates Folder with every missing parent; throws "Folder couldn't be
    // created <folder>".
    void ForceItemFolder();
    // Adds the files of one folder (not of its subfolders) that pass the
    // filter to FileList under subfolder, logging "Using" or "Dismissed" for
    // each file and counting it in FileCount; returns the number added.
    int ScanFolder(const std::string &folder, bool matchFolderAndFile, bool useAttributes, bool useDate,
                   const std::string &subfolder);
    // ScanFolder over a listing of folder that the caller made with
    // ScanFields (a recursive scan lists each folder once). An entry of the
    // listing that could not be read is an error line of its own.
    int ScanEntries(const std::string &folder, const std::vector<DirEntry> &entries, bool matchFolderAndFile,
                    bool useAttributes, bool useDate, const std::string &subfolder);
    // ScanEntries over a folder of a FolderLookahead walk whose Mark was the
    // filter's test: the same lines, records and counts, and an error of the
    // test thrown when the scan reaches its file.
    int ScanListed(const LookaheadFolder &folder, const std::string &subfolder);
    // The listing fields ScanEntries needs: a job reads only what its filter
    // tests, a test run also what its result list shows.
    unsigned ScanFields(bool useAttributes, bool useDate) const;
    // Logs "Cannot read" with the reason, as an error, for each entry of a
    // listing of folder that could not be read: one bad entry costs no more
    // than itself, and the user learns of it.
    void LogUnreadableEntries(const std::string &folder, const std::vector<DirEntry> &entries);
    // Downloads the files of listing, the session's current folder, that pass
    // the filter (folder given as the remote folder, attributes as 0) into
    // localFolder, creating it when the first file passes, and adds them to
    // FileList under subfolder; each file's local time is its remote one.
    // With DeleteSource a file is deleted on the server once its download is
    // in place with the listed size. Logs "Using" or "Dismissed" with the
    // local path for each file and counts it in FileCount. A name from the
    // listing that is unsafe on this side (a control character, or a line the
    // parser skipped) is refused with an error line; a file the server
    // refuses to send (550) is an error line of its own. Returns the number
    // added; other failures of the session throw.
    int DownloadFtpListing(FtpSession &session, const FtpListing &listing, const std::string &localFolder,
                           bool matchFolderAndFile, bool useDate, const std::string &subfolder);
    // A remote name that can name a local file or folder: FtpListing already
    // refuses "", ".", "..", "/", CR, LF and NUL; this adds every other
    // control character.
    static bool SafeRemoteName(const std::string &name);
    // Saves the attachments of one message into downloadFolder: each under
    // its safe name, dated date (the message's; the time of saving when it has
    // none), tested against the filter (name alone, dates on) and, when it
    // passes, moved into the download folder and listed ("Using"); otherwise
    // its file is deleted ("Dismissed"). A file of the same name from an
    // earlier run is replaced; a second attachment of one name in this run
    // (namesThisRun) is saved as "name (2).ext". A file that cannot be put in
    // place is logged as an error and counted in Failed.
    TAttachmentsSaved SaveMessageAttachments(const std::vector<TAttachmentFile> &attachments,
                                             std::optional<std::time_t> date, const std::string &downloadFolder,
                                             std::set<std::string> &namesThisRun);

protected:
    // The date-time of a packed file date; NullDate when it is no date.
    static TDateTime FileDateOrNull(std::int32_t packed);

private:
    // The per-file loop of ScanEntries and ScanListed: passes(i) tells
    // whether entries[i], a file, passed the filter.
    template <typename Passes>
    int scanFiles(const std::string &path, const std::vector<DirEntry> &entries, const std::string &subfolder,
                  Passes passes);
    // One file of DownloadFtpListing into local (ending in "/"); false when
    // the server refused to send it.
    bool downloadFile(FtpSession &session, const FtpEntry &entry, const std::string &local,
                      const std::string &remote);
    void deleteRemoteFile(FtpSession &session, const FtpEntry &entry, const std::string &local,
                          const std::string &remote);

    std::unique_ptr<TFileList> ownFileList_;
};

} // namespace qv
