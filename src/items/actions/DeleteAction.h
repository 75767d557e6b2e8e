#pragma once

#include "engine/ActionThread.h"

#include <string>

namespace qv {

// The delete action's own values, as stored with the item.
struct TDeleteSettings {
    // Remove the file's folder when the file leaves it empty; with
    // RemoveParent also the emptied folders above it, up to the folder the
    // file's Subfolder is relative to; with RemoveEmptySubfolders each
    // folder's empty subfolders go first.
    bool RemoveCurrent = false;
    bool RemoveParent = false;
    bool RemoveEmptySubfolders = false;
    bool Retry = false;
    // Extra attempts and the seconds between them; both 0 without Retry.
    int RetryCount = 3;
    int RetryDelay = 5;

    static TDeleteSettings FromValues(const TStringList &values);
};

// Action type 3: deletes each file that passes the filter (a read-only file
// is refused), retried while it is in use, then removes the folders it left
// empty.
class TDeleteActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TDeleteSettings Settings;

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // The file layer looks at the file itself when it deletes it.
    unsigned ProcessFields() const override { return ListNames; }

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TDeleteSettings &settings);

private:
    // The folder whose emptied folders go, folder being the file's (ending in
    // "/"): the walk up stops at the returned path, which is kept when it
    // ends in "/". Without RemoveParent, or without a subfolder, only the
    // file's own folder; with it, the folder that subfolder is relative to,
    // when folder ends in subfolder by whole path components.
    std::string stopFolder(const std::string &folder, const std::string &subfolder) const;

    // The error text of a failed delete; "" when it is done.
    std::string deleteFile(const FolderFromRoot &opened, const std::string &name, const std::string &path);
    void removeEmptyFolders(const FolderFromRoot &opened, const std::string &folder, const std::string &subfolder);
    // Removes the empty subfolders of folder, leaving those a scan excluded.
    void pruneEmptySubfolders(const FolderHandle &folder);
    bool excluded(const std::string &folder) const;

    // The folder whose empty subfolders the last file's removal pruned.
    std::string prunedFolder_;
};

} // namespace qv
