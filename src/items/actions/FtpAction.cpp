/*
 * Uploads the run's files over one FTP session. Setup expands the account and target folder.
 * BeforeRun calls connect, which resolves the account, connects, creates the target folder and
 * rewrites RemoteFolder to an absolute path ending in "/"; the step variable it updates tells the
 * failure handler which row was running. ProcessFile uploads each file into RemoteFolder plus the
 * file's subfolder, creating each remote folder once per run through madeFolders_. AfterRun
 * disconnects, but only after a successful walk.
 */
#include "items/actions/FtpAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/ErrorText.h"
#include "framework/text/StringUtils.h"
#include "items/ItemValues.h"
#include "items/accounts/FtpAccount.h"
#include "platform/PathComponents.h"
#include "platform/net/FtpSession.h"

#include <exception>

namespace qv {

namespace {

// The step rows in order; Init hands FolderRow and FileRow to the walk as its own rows.
constexpr int AccountRow = 0;
constexpr int ConnectRow = 1;
constexpr int RemoteFolderRow = 2;
constexpr int FolderRow = 3;
constexpr int FileRow = 4;
constexpr int DisconnectRow = 5;

// The parts of path below the current folder: no empty ones, no leading "/".
std::string relativeParts(const std::string &path)
{
    // Empty components are dropped, so "/a//b/" gives "a/b" and "/" gives "".
    std::string out;
    for (const std::string &part : PathComponents(path))
        AppendWithSeparator(out, part, "/");
    return out;
}

} // namespace

TFtpActionThread::TFtpActionThread(TJobRun *job) : TActionThread(job) {}

TFtpActionThread::~TFtpActionThread() = default;

void TFtpActionThread::Init()
{
    TActionThread::Init();
    FolderStep = FolderRow;
    FileStep = FileRow;
    Account.clear();
    AccountName.clear();
    RemoteFolder.clear();
}

void TFtpActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, IntValue(values, "Type", int(TActionType::Ftp)), false, false, false,
          values.Values("Account"), values.Values("Path"));
}

void TFtpActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                             const TStringList &constants, int itemType, bool includeSubfolders,
                             bool keepFolderStructure, bool keepRootFolder, const std::string &account,
                             const std::string &remoteFolder)
{
    TActionThread::Setup(folder, filterValues, constants, false, itemType, includeSubfolders, keepFolderStructure,
                         keepRootFolder);
    Account = ExpandConstants(account, constants);
    RemoteFolder = ExpandConstants(remoteFolder, constants);
}

bool TFtpActionThread::BeforeRun()
{
    // connect moves step forward as it goes, so a failure marks the row reached, with
    // RemoteFolderRow passed as the last set-up row.
    int step = AccountRow;
    return RunGuarded([&] { connect(step); },
                      [&](const std::string &error) { FailSteps(step, step, RemoteFolderRow, error); });
}

void TFtpActionThread::connect(int &step)
{
    SetStepState(AccountRow, StepRunning);
    CheckAborted();
    const TFtpAccountData account = TFtpAccount().Resolve(Account);
    AccountName = account.Name;
    SetStepState(AccountRow, StepDone);

    step = ConnectRow;
    SetStepState(step, StepRunning);
    CheckAborted();
    // The abort check is passed in so that a slow connect can still be stopped.
    session_ = FtpConnect(account.Host, account.Username, account.Password, account.PassiveMode, {},
                          [this] { CheckAborted(); });
    SetStepState(step, StepDone);

    step = RemoteFolderRow;
    SetStepState(step, StepRunning);
    CheckAborted();
    // The folders are made below the session's current folder before the absolute path is
    // resolved.
    ForceRemoteDirectories(RemoteFolder);
    // A leading "/" still means the login folder; "." and ".." are resolved.
    const std::string folder = session_->AbsolutePath(session_->LoginFolder() + "/" + relativeParts(RemoteFolder));
    RemoteFolder = EnsureSuffix(folder, "/");
    // Files with no subfolder then need no folder creation.
    madeFolders_.insert(RemoteFolder);
    SetStepState(step, StepDone);
}

void TFtpActionThread::ForceRemoteDirectories(const std::string &path)
{
    const std::string parts = relativeParts(path);
    if (parts.empty())
        return;
    // The session makes each missing folder on its way down and stays where it was.
    session_->CreateFolders(parts);
}

void TFtpActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                   const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    // "a/b" becomes "a/b/"; an empty subfolder stays empty, so the target is RemoteFolder itself.
    std::string sub = relativeParts(subfolder);
    if (!sub.empty())
        sub += "/";
    const std::string error = upload(folder + name, name, sub);
    if (record) {
        record->SetValue("Account", AccountName);
        record->SetValue("RemoteFolder", RemoteFolder + sub);
    }
    // The message names the full remote folder whether or not the upload worked.
    ReportFileResult(record, error.empty(), "Uploaded", "upload",
                     folder + name + " to " + AccountName + " " + RemoteFolder + sub, error);
}

std::string TFtpActionThread::upload(const std::string &path, const std::string &name, const std::string &sub)
{
    const std::string target = RemoteFolder + sub;
    try {
        // The first file of each subfolder creates its folders below RemoteFolder; madeFolders_
        // stores the full target, so later files skip this.
        if (!madeFolders_.contains(target)) {
            session_->ChangeFolder(RemoteFolder);
            ForceRemoteDirectories(sub);
            madeFolders_.insert(target);
        }
        // Every request names its absolute path, so the folder cannot drift
        // between files: entering it again would only cost a round trip.
        if (EnsureSuffix(session_->CurrentFolder(), "/") != target)
            session_->ChangeFolder(target);
        session_->Upload(path, name);
        return "";
    } catch (const std::exception &e) {
        // One file's failure; the run goes on with the next.
        return CleanErrorMessage(e.what());
    }
}

void TFtpActionThread::AfterRun(bool success)
{
    // Because of this early return, a failed walk never reaches the Disconnect call.
    if (!success) {
        // Only a walk that ran ends with the disconnect row; the connection
        // itself ends with the worker.
        SetStepState(DisconnectRow, StepSkipped);
        return;
    }
    RunGuarded(
        [&] {
            SetStepState(DisconnectRow, StepRunning);
            CheckAborted();
            session_->Disconnect();
            SetStepState(DisconnectRow, StepDone);
        },
        [&](const std::string &error) { FailSteps(DisconnectRow, DisconnectRow, DisconnectRow, error); },
        "Failed to disconnect from ftp ");
}

} // namespace qv
