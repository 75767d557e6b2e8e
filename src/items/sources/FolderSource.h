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

// A folder walk as the sources that walk folders hold it, ready to use.
struct TFolderWalkSettings {
    bool IncludeSubfolders = false;
    bool KeepFolderStructure = false;
    bool KeepRootFolder = false;
    bool ExcludeFoldersEnabled = false;
    // The exclude masks, constants expanded.
    TStringList ExcludeFolders;
    bool ExcludeFoldersCaseSensitive = false;
    bool ExcludeFoldersRegex = false;

    void SetWalk(const TFolderSourceOptions &options, const TStringList &constants);
    void ClearWalk();
    // Whether the walk leaves out folder (a trailing "/" does not count).
    bool Excluded(const std::string &folder) const;
    // The subfolder of the start folder's own files: with KeepRootFolder the
    // start folder's own name, else none.
    std::string RootSubfolder(const std::string &startFolder) const;
};

// Source type 1: every file of a folder, optionally with its subfolders, that
// passes the item's filter (name tested with its folder, attributes and dates
// on). Steps: 0 "Checking root folder", 1 "Processing folders", 2
// "Processing files".
class TFolderSourceThread : public TSourceThread, public TFolderWalkSettings {
public:
    using TSourceThread::TSourceThread;

    void Init() override;
    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;

    void Setup(const std::string &path, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, const TFolderSourceOptions &options);

private:
    void scan(const std::string &folder, const std::string &subfolder);

    int folderCount_ = 0;
};

} // namespace qv
