#pragma once

#include "engine/ActionThread.h"

#include <memory>
#include <set>
#include <string>

namespace qv {

class FtpSession;

// Action type 11: uploads each file that passes the filter into a folder of
// an FTP account, below the login folder, recreating the file's subfolder
// there. One connection per run: opened before the first file, closed after
// the last. A file that cannot be uploaded is an error of its own; the other
// files still go. Steps: 0 "Checking ftp account", 1 "Connecting to ftp
// server", 2 "Creating remote folder", 3 "Processing folders", 4 "Processing
// files", 5 "Disconnecting from ftp server".
class TFtpActionThread : public TActionThread {
public:
    explicit TFtpActionThread(TJobRun *job);
    ~TFtpActionThread() override;

    // The item's account text (a key or a name), constants expanded.
    std::string Account;
    // The account's name, once BeforeRun found it.
    std::string AccountName;
    // The target folder as stored (always below the login folder); after
    // BeforeRun the absolute folder, with "/" at both ends.
    std::string RemoteFolder;

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               int itemType, bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
               const std::string &account, const std::string &remoteFolder);

    bool BeforeRun() override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    unsigned ProcessFields() const override { return ListNames; }
    void AfterRun(bool success) override;

    // Creates the folders of path that are missing below the session's
    // current folder, which stays current; a leading "/" does not make path
    // absolute, and empty parts are skipped.
    virtual void ForceRemoteDirectories(const std::string &path);

private:
    void connect(int &step);
    // Uploads one file into RemoteFolder + sub; the error text, "" when done.
    std::string upload(const std::string &path, const std::string &name, const std::string &sub);

    std::unique_ptr<FtpSession> session_;
    // Remote folders known to exist, so each is made (or found) once a run.
    std::set<std::string> madeFolders_;
};

} // namespace qv
