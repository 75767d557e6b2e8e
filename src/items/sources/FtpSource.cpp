/*
 * Runs the FTP source. Execute drives connectAndScan through the account, download folder,
 * connect, walk and disconnect rows, and keeps in step the row that is running so the failure
 * handler can mark it. The walk is recursive: scanRemoteFolder lists the session's current folder,
 * downloads that listing into the download folder or a mirrored subfolder, and hands the folder
 * entries to scanSubfolders, which changes into each one and recurses. One FtpWalkGuard is shared
 * by the whole walk and limits both the folders listed and the depth. TDisconnectStep ties closing
 * the connection to scope, so a failure after connecting still disconnects.
 */
#include "items/sources/FtpSource.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/files/TempFolder.h"
#include "framework/text/StringUtils.h"
#include "items/ItemValues.h"
#include "items/accounts/FtpAccount.h"
#include "platform/Exception.h"
#include "platform/net/FtpSession.h"

#include <memory>

namespace qv {

namespace {

// Progress row indices in the order of the source's steps 0 to 5; step holds one of these while
// connectAndScan runs.
constexpr int AccountRow = 0;
constexpr int DownloadFolderRow = 1;
constexpr int ConnectRow = 2;
constexpr int FolderRow = 3;
constexpr int FileRow = 4;
constexpr int DisconnectRow = 5;

// The last row: closes the connection and says so, whatever happened after
// it was opened. Run is the normal end (states 0 and 1); leaving the scope
// without it is the clean-up after a failure (states 3 and 4).
class TDisconnectStep {
public:
    TDisconnectStep(TJobItemThread &worker, FtpSession &session, std::string accountName)
        : worker_(worker), session_(session), accountName_(std::move(accountName))
    {
    }
    // Not copyable: a copy would run its own destructor and disconnect the same session a second
    // time.
    TDisconnectStep(const TDisconnectStep &) = delete;
    TDisconnectStep &operator=(const TDisconnectStep &) = delete;

    // Does nothing after Run; otherwise the disconnect row gets the clean-up states, and any
    // exception is swallowed, because a destructor running during unwinding would terminate the
    // program if it threw.
    ~TDisconnectStep()
    {
        if (done_)
            return;
        try {
            disconnect(StepCleanupRunning, StepCleanupDone);
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
    }

    void Run()
    {
        // Set before disconnecting, so a throw from disconnect here is not retried by the
        // destructor; it reaches the failure handler with step at DisconnectRow.
        done_ = true;
        disconnect(StepRunning, StepDone);
    }

private:
    void disconnect(TStepState running, TStepState done)
    {
        worker_.SetStepState(DisconnectRow, running);
        session_.Disconnect();
        worker_.Log(LogDetail, "Disconnected from ftp " + accountName_);
        worker_.SetStepState(DisconnectRow, done);
    }

    TJobItemThread &worker_;
    FtpSession &session_;
    std::string accountName_;
    bool done_ = false;
};

// Removes at most one trailing slash: "/a/b/" gives "/a/b", and the root "/" gives the empty text.
std::string withoutTrailingSlash(const std::string &path)
{
    return !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

} // namespace

void TFtpSourceThread::Init()
{
    TSourceThread::Init();
    ClearWalk();
}

void TFtpSourceThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // An item stored without its folder downloads where the editor proposes.
    const std::string folder = DefaultIfEmpty(values.Values("DownloadFolder"), GetTempDir());
    // Type falls back to the FTP source type when the item stores none.
    Setup(folder, filter, constants, FlagValue(values, "DeleteSource"),
          IntValue(values, "Type", int(TSourceType::Ftp)), values.Values("Account"), values.Values("Path"),
          TFolderSourceOptions::FromValues(values));
}

void TFtpSourceThread::Setup(const std::string &downloadFolder, const TStringList &filterValues,
                             const TStringList &constants, bool deleteSource, int itemType,
                             const std::string &account, const std::string &remoteFolder,
                             const TFolderSourceOptions &options)
{
    TSourceThread::Setup(downloadFolder, filterValues, constants, deleteSource, itemType);
    // Constants are expanded once here, so Execute works only with final texts.
    Account = ExpandConstants(account, constants);
    RemoteFolder = ExpandConstants(remoteFolder, constants);
    SetWalk(options, constants);
}

void TFtpSourceThread::Execute()
{
    // The file count shows on "Processing remote files".
    FileStep = FileRow;
    // Reset on each run, because the folder row's text counts up from zero.
    folderCount_ = 0;
    // connectAndScan updates this before each row starts, so the failure handler sees the row that
    // was running.
    int step = AccountRow;
    RunGuarded([&] { connectAndScan(step); },
               // The folder and file rows run together, so they fail together.
               [&](const std::string &error) {
                   // At FolderRow the failed range widens to FileRow; at any other step, step is
                   // passed as both bounds.
                   FailSteps(step, step == FolderRow ? FileRow : step, DisconnectRow, error);
               });
    Finish();
}

void TFtpSourceThread::connectAndScan(int &step)
{
    SetStepState(AccountRow, StepRunning);
    CheckAborted();
    // A failure to resolve the account ends the run while step is still AccountRow.
    const TFtpAccountData account = TFtpAccount().Resolve(Account);
    SetStepState(AccountRow, StepDone);

    step = DownloadFolderRow;
    SetStepState(step, StepRunning);
    CheckAborted();
    ForceItemFolder();
    SetStepState(step, StepDone);

    step = ConnectRow;
    SetStepState(step, StepRunning);
    CheckAborted();
    // The abort check passed in lets a slow connect stop when the run is aborted.
    const std::unique_ptr<FtpSession> session = FtpConnect(
        account.Host, account.Username, account.Password, account.PassiveMode, Timeouts, [this] { CheckAborted(); });
    // Built as soon as the session exists, so every later failure, including a failed change of
    // folder, still disconnects.
    TDisconnectStep disconnect(*this, *session, account.Name);
    if (!RemoteFolder.empty())
        session->ChangeFolder(RemoteFolder);
    Log(LogDetail, "Connected to ftp " + account.Name);
    SetStepState(step, StepDone);

    step = FolderRow;
    SetStepState(FolderRow, StepRunning);
    SetStepState(FileRow, StepRunning);
    // One guard for the whole walk, allowing at most MaxFolders listings.
    FtpWalkGuard guard(MaxFolders);
    // The start folder is the login folder, or RemoteFolder after the change above; its own files
    // go to RootSubfolder of that folder.
    scanRemoteFolder(*session, guard, RootSubfolder(session->CurrentFolder()), 0);
    // Also reports a walk that stopped early because the run was aborted.
    CheckAborted();
    SetStepState(FolderRow, StepDone);
    SetStepState(FileRow, StepDone);

    // Set before Run, so a failing disconnect is blamed on its own row.
    step = DisconnectRow;
    disconnect.Run();
}

void TFtpSourceThread::scanRemoteFolder(FtpSession &session, FtpWalkGuard &guard, const std::string &subfolder,
                                        int depth)
{
    // The server root shows as the empty text.
    const std::string current = withoutTrailingSlash(session.CurrentFolder());
    // Checked before listing, so an excluded folder is not listed or counted, and nothing below it
    // is walked.
    if (Excluded(current)) {
        Log(LogDetail, "Excluding " + current);
        return;
    }
    // Every folder uses up one listing; once the limit is passed the whole walk fails instead of
    // skipping folders.
    if (!guard.List())
        throw Exception("Not listed " + current + ": the walk has listed " + std::to_string(MaxFolders) +
                        " folders, the most it lists.");
    Log(LogDetail, "Scanning " + current);
    const FtpListing listing = session.List();
    if (depth == 0)
        guard.Enter(listing.FolderUnique, 0); // a link back to the start folder is a loop too
    // Files go to a mirrored subfolder only when structure is kept and there is a subfolder. For
    // example, Folder "C:/dl" with subfolder "pub/x" gives "C:/dl/pub/x". With an empty subfolder,
    // files go straight into Folder.
    const bool keep = KeepFolderStructure && !subfolder.empty();
    DownloadFtpListing(session, listing, keep ? EnsureSuffix(Folder, "/") + subfolder : Folder, true, true,
                       keep ? subfolder : "");
    // Counts the folders actually listed and shows the count on the folder row.
    SetStepText(FolderRow, std::to_string(++folderCount_));
    if (IncludeSubfolders)
        scanSubfolders(session, guard, listing.Entries, subfolder, depth);
}

void TFtpSourceThread::scanSubfolders(FtpSession &session, FtpWalkGuard &guard,
                                      const std::vector<FtpEntry> &entries, const std::string &subfolder,
                                      int depth)
{
    // Each subfolder is entered by its absolute path, so the walk never needs
    // to find its way back up.
    const std::string current = withoutTrailingSlash(session.CurrentFolder());
    for (const FtpEntry &entry : entries) {
        // Stops between subfolders when the thread is terminated; connectAndScan's CheckAborted
        // then reports this.
        if (Terminated())
            return;
        if (!entry.IsFolder)
            continue;
        const std::string path = current + "/" + entry.Name;
        // Refused names are logged and skipped, so they never reach ChangeFolder or a local
        // subfolder name.
        if (!SafeRemoteName(entry.Name)) {
            Log(LogError, "Refused remote entry " + path);
            continue;
        }
        // The guard refuses a folder already entered or one too deep; that folder is logged and
        // skipped, and the walk goes on.
        if (!guard.Enter(entry.Unique, depth + 1)) {
            Log(LogError, "Not entered " + path + ": a link back into the walk, or deeper than " +
                              std::to_string(FtpWalkGuard::MaxDepth) + " levels");
            continue;
        }
        // current was taken before the loop, so the next path stays right even though each
        // recursion leaves the session in the child folder.
        session.ChangeFolder(path);
        // The subfolder grows by one name per level: from s, a child x gives "s/x", or "x" when s
        // is empty.
        scanRemoteFolder(session, guard, subfolder.empty() ? entry.Name : subfolder + "/" + entry.Name, depth + 1);
    }
}

} // namespace qv
