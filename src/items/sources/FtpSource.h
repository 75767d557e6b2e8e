#pragma once

#include "engine/JobItemThread.h"
#include "items/sources/FolderSource.h"
#include "platform/net/FtpListing.h"
#include "platform/net/NetTimeouts.h"

#include <string>
#include <vector>

namespace qv {

class FtpSession;

// Source type 3: logs in to an FTP account, enters the remote folder and
// downloads every file of it (and of its subfolders) that passes the item's
// filter into the download folder, mirroring the remote tree when asked.
// Steps: 0 "Checking ftp account", 1 "Creating download folder", 2
// "Connecting to ftp server", 3 "Processing remote folders", 4 "Processing
// remote files", 5 "Disconnecting from ftp server" (closes an opened
// connection in every case: states 3 and 4 after a failure).
// The exclude masks are matched against absolute remote paths.
class TFtpSourceThread : public TSourceThread, public TFolderWalkSettings {
public:
    using TSourceThread::TSourceThread;

    // The item's account text (a key or a name), constants expanded.
    std::string Account;
    // Empty: the login folder; a relative path is taken below it.
    std::string RemoteFolder;
    // The session's limits and the most folders a walk lists; tests lower them.
    NetTimeouts Timeouts;
    int MaxFolders = FtpWalkGuard::MaxFolders;

    void Init() override;
    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;

    // The folder options are those of the folder source, read the same way.
    void Setup(const std::string &downloadFolder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, const std::string &account, const std::string &remoteFolder,
               const TFolderSourceOptions &options);

private:
    void connectAndScan(int &step);
    // Scans the session's current folder; depth 0 is the start folder.
    void scanRemoteFolder(FtpSession &session, FtpWalkGuard &guard, const std::string &subfolder, int depth);
    void scanSubfolders(FtpSession &session, FtpWalkGuard &guard, const std::vector<FtpEntry> &entries,
                        const std::string &subfolder, int depth);

    int folderCount_ = 0;
};

} // namespace qv
