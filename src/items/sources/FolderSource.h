#pragma once

#include "engine/JobItemThread.h"

#include <string>

namespace qv {

// How a folder source walks its folder, as stored with the item.
struct TFolderSourceOptions {
    bool IncludeSubfolders = false;
    // Records carry their folder relative to the scanned one...
    bool KeepFolderStructure = false;
    // ...starting with the scanned folder's own name.
    bool KeepRootFolder = true;
    bool ExcludeFoldersEnabled = false;
    // Masks or regular expressions, one a line, matched against full folder
    // paths; constants not yet expanded.
    std::string ExcludeFolders;
    bool ExcludeFoldersCaseSensitive = false;
    bool ExcludeFoldersRegex = false;

    // The item's values; a missing KeepRootFolder reads as on.
    static TFolderSourceOptions FromValues(const TStringList &values);
};

// Source type 1: every file of a folder, optionally with its subfolders, that
// passes the item's filter (name tested with its folder, attributes and dates
// on). Steps: 0 "Checking root folder", 1 "Processing folders", 2
// "Processing files".
class TFolderSourceThread : public TSourceThread {
public:
    using TSourceThread::TSourceThread;

    bool IncludeSubfolders = false;
    bool KeepFolderStructure = false;
    bool KeepRootFolder = false;
    bool ExcludeFoldersEnabled = false;
    // The exclude masks, constants expanded.
    TStringList ExcludeFolders;
    bool ExcludeFoldersCaseSensitive = false;
    bool ExcludeFoldersRegex = false;

    void Init() override;
    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;

    void Setup(const std::string &path, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, const TFolderSourceOptions &options);

private:
    // The subfolder of the scanned folder's own files.
    std::string rootSubfolder() const;
    void scan(const std::string &folder, const std::string &subfolder);
    bool excluded(const std::string &folder) const;

    int folderCount_ = 0;
};

} // namespace qv
