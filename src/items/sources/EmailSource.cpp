/*
 * Runs an e-mail source. Settings are read from the item's values and have their constants
 * expanded in Setup. Execute then walks five steps: resolve the account, create the download
 * folder, connect, process the messages, and disconnect. Messages are visited from the highest
 * number down. Each header is tested on status, sender and subject before the full message is
 * fetched into a private temporary folder, tested on its body, and its attachments saved into the
 * download folder. A failed run goes through disconnect(false), which tries to take deletions
 * back. The flags cleaningUp_, deletedAny_ and expunging_ carry state between the session's abort
 * callback, processMessages and disconnect.
 */
#include "items/sources/EmailSource.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/files/TempFolder.h"
#include "framework/mail/MailUtils.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "items/ItemValues.h"
#include "platform/Exception.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace qv {

namespace {

// Step numbers in the order Execute runs them; the error handler uses them to mark the failed
// range.
constexpr int AccountStep = 0;
constexpr int FolderStep = 1;
constexpr int ConnectStep = 2;
constexpr int ProcessStep = 3;
constexpr int DisconnectStep = 4;

// For example, name "Sender" reads SenderEnabled, Sender, SenderCaseSensitive and SenderRegex.
TMessagePattern textFilter(const TStringList &values, const std::string &name)
{
    return {FlagValue(values, name + "Enabled"), values.Values(name), FlagValue(values, name + "CaseSensitive"),
            FlagValue(values, name + "Regex")};
}

// Only the pattern text is expanded and the flags stay as given; the copy leaves the stored
// setting untouched.
TMessagePattern expanded(TMessagePattern filter, const TStringList &constants)
{
    filter.Pattern = ExpandConstants(filter.Pattern, constants);
    return filter;
}

// A folder of the system's temporary folder that only this run uses: the
// attachments wait there until the filter has seen them. It goes with
// everything in it, whatever ends the run.
class TPrivateFolder {
public:
    TPrivateFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the
        // folder readable by its owner only; std::string::data() is writable here.
        std::string pattern = GetTempDir() + "/quorvix-mail-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw Exception("Cannot create a temporary folder in \"" + GetTempDir() + "\". " +
                            std::strerror(errno));
        path_ = pattern;
    }
    ~TPrivateFolder()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(path_, ignored);
    }
    TPrivateFolder(const TPrivateFolder &) = delete;
    TPrivateFolder &operator=(const TPrivateFolder &) = delete;

    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// No message comes near this; a broken or hostile server sending more must
// not fill the disk.
constexpr std::uint64_t MaxMessageBytes = std::uint64_t(2) << 30;

// A retrieved message on its way into the private folder, from where it is
// parsed; removed with the object, whatever happens.
class TMessageFile {
public:
    // The file is created or truncated; the "e" mode flag, a glibc extension, opens it
    // close-on-exec.
    explicit TMessageFile(std::string path) : path_(std::move(path)), file_(std::fopen(path_.c_str(), "wbe"))
    {
        if (!file_)
            fail();
    }
    ~TMessageFile()
    {
        if (file_)
            std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TMessageFile(const TMessageFile &) = delete;
    TMessageFile &operator=(const TMessageFile &) = delete;

    MessageSink Sink()
    {
        // The sink is called once for each chunk. The running total is checked before the chunk is
        // written, so the file never grows past MaxMessageBytes (2 << 30, 2 GiB); the exception
        // leaves through session.Message and the destructor removes the file.
        return [this](std::string_view bytes) {
            written_ += bytes.size();
            if (written_ > MaxMessageBytes)
                throw Exception("The message is larger than " + std::to_string(MaxMessageBytes >> 30) + " GiB.");
            if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
                fail();
        };
    }
    // Everything written and closed; the file can be read.
    void Finish()
    {
        // fclose flushes what is still buffered, so a full disk can show up only here; file_ is
        // cleared first so the destructor does not close it again.
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0)
            fail();
    }
    const std::string &Path() const { return path_; }

private:
    [[noreturn]] void fail() const
    {
        throw Exception("Cannot write file \"" + path_ + "\". " + std::strerror(errno));
    }

    std::string path_;
    std::FILE *file_;
    std::uint64_t written_ = 0;
};

TMailMessage retrieveMessage(MailSession &session, int number, const std::string &tempFolder)
{
    // One fixed name is enough: messages are fetched one at a time, and each file is removed
    // before the next one is fetched.
    TMessageFile file(tempFolder + "/message.eml");
    session.Message(number, file.Sink());
    file.Finish();
    // Parsing gets the temporary folder too, where the message's parts are stored
    // (StoredPathName).
    return ParseMailMessageFile(file.Path(), tempFolder);
}

std::vector<TAttachmentFile> attachmentFiles(const TMailMessage &message)
{
    // Only parts of kind Attachment are kept, each as its file name and stored path.
    std::vector<TAttachmentFile> files;
    for (const TMailPart &part : message.Parts)
        if (part.Kind == TMailPartKind::Attachment)
            files.push_back({part.FileName, part.StoredPathName});
    return files;
}

} // namespace

TEmailSourceSettings TEmailSourceSettings::FromValues(const TStringList &values)
{
    TEmailSourceSettings settings;
    settings.Account = values.Values("Account");
    settings.Mailbox = values.Values("Path");
    settings.StatusEnabled = FlagValue(values, "StatusEnabled");
    // An empty Status keeps the default "1".
    if (!values.Values("Status").empty())
        settings.Status = values.Values("Status");
    settings.Sender = textFilter(values, "Sender");
    settings.Subject = textFilter(values, "Subject");
    settings.Body = textFilter(values, "Body");
    return settings;
}

void TEmailSourceThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // Type falls back to the mail source type when the values lack it.
    Setup(values.Values("DownloadFolder"), filter, constants, FlagValue(values, "DeleteSource"),
          IntValue(values, "Type", int(TSourceType::Mail)), TEmailSourceSettings::FromValues(values));
}

void TEmailSourceThread::Setup(const std::string &downloadFolder, const TStringList &filterValues,
                               const TStringList &constants, bool deleteSource, int itemType,
                               const TEmailSourceSettings &settings)
{
    TSourceThread::Setup(downloadFolder, filterValues, constants, deleteSource, itemType);
    // The item's default download folder.
    if (Folder.empty())
        Folder = GetTempDir();
    // Copies every setting, StatusEnabled and Status included, before the lines below overwrite
    // the ones that take constants.
    TEmailSourceSettings::operator=(settings);
    Account = ExpandConstants(settings.Account, constants);
    Mailbox = ExpandConstants(settings.Mailbox, constants);
    Sender = expanded(settings.Sender, constants);
    Subject = expanded(settings.Subject, constants);
    Body = expanded(settings.Body, constants);
}

std::string TEmailSourceThread::DescribeMessage(const TMailMessage &message)
{
    // Date is optional; a message without one is described as "" "Subject" from "address".
    const std::string date =
        message.Date ? XDateTimeToStr(DateTimeFromTimePoint(std::chrono::system_clock::from_time_t(*message.Date)))
                     : std::string();
    return "\"" + date + "\" \"" + message.Subject + "\" from \"" + message.From.Address + "\"";
}

void TEmailSourceThread::Execute()
{
    int step = AccountStep;
    // Reset on each run, so a thread object that runs again starts clean.
    cleaningUp_ = false;
    deletedAny_ = false;
    expunging_ = false;
    savedNames_.clear();
    RunGuarded(
        [&] {
            SetStepState(AccountStep, StepRunning);
            CheckAborted();
            account_ = TEmailAccount().Resolve(Account);
            if (account_.IncomingServer.empty())
                throw Exception(Translate("No incoming server specification ") + account_.Name);
            SetStepState(AccountStep, StepDone);
            step = FolderStep;
            SetStepState(FolderStep, StepRunning);
            CheckAborted();
            ForceItemFolder();
            SetStepState(FolderStep, StepDone);
            step = ConnectStep;
            SetStepState(ConnectStep, StepRunning);
            CheckAborted();
            // Declared before the session, so the session is destroyed first and the folder is
            // then removed with everything in it.
            const TPrivateFolder temp;
            const std::unique_ptr<MailSession> session = OpenIncomingMailSession(
                account_.IncomingServer, account_.IncomingUsername, account_.IncomingPassword,
                account_.ServerType, Timeouts, [this] {
                    if (!cleaningUp_)
                        CheckAborted();
                });
            // Any failure while connected first disconnects with cleanup and is then rethrown to
            // the error handler with step unchanged.
            try {
                connectedWork(*session, temp.Path(), step);
            } catch (...) {
                disconnect(*session, false);
                throw;
            }
            disconnect(*session, true);
            // Past the last step, so nothing is left to mark as failed.
            step = DisconnectStep + 1;
        },
        [&](const std::string &error) { FailSteps(step, step, DisconnectStep, error); });
    Finish();
}

void TEmailSourceThread::connectedWork(MailSession &session, const std::string &tempFolder, int &step)
{
    // Only IMAP selects a mailbox; POP3 has just the one.
    if (imap() && !Mailbox.empty())
        session.SelectMailbox(Mailbox);
    Log(LogDetail, "Connected to incoming server " + account_.Name);
    SetStepState(ConnectStep, StepDone);
    step = ProcessStep;
    SetStepState(ProcessStep, StepRunning);
    CheckAborted();
    processMessages(session, tempFolder);
    CheckAborted();
    SetStepState(ProcessStep, StepDone);
    step = DisconnectStep;
}

void TEmailSourceThread::processMessages(MailSession &session, const std::string &tempFolder)
{
    // IMAP4 selects no mailbox by itself: say so rather than end in silence,
    // at a level that leaves the run's outcome alone.
    if (imap() && Mailbox.empty())
        Log(LogSuccess, "No IMAP4 mailbox specified, no e-mails processed");
    const int count = session.MessageCount();
    bool expungeNeeded = false;
    // From the highest number down to 1; with a count of 0 the loop never runs. With a count of 5,
    // message 5 shows "1/5" and message 1 shows "5/5".
    for (int number = count; number >= 1; --number) {
        CheckAborted();
        if (processMessage(session, number, tempFolder))
            expungeNeeded = true;
        SetStepText(ProcessStep, std::to_string(count - number + 1) + "/" + std::to_string(count));
    }
    // One expunge after all messages, and only when at least one message was deleted.
    if (expungeNeeded) {
        // Once it is sent, a session that ends unanswered leaves unknown whether the messages are gone.
        expunging_ = true;
        session.Expunge();
        expunging_ = false;
        // IMAP has carried them out, nothing is left to take back; POP3 commits at its logout.
        if (imap())
            deletedAny_ = false;
    }
}

bool TEmailSourceThread::processMessage(MailSession &session, int number, const std::string &tempFolder)
{
    // Only the header is fetched first, so messages that fail the cheaper tests are never
    // downloaded.
    const MailHeader header = session.Header(number);
    const TMailMessage headerMessage = ParseMailMessage(header.Text, tempFolder);
    // The status test applies to IMAP only; for POP3, match starts true.
    bool match = !imap() || MatchesSeenFilter(header, StatusEnabled, Status);
    CheckAborted();
    match = match && MatchesSenderSubjectFilter(headerMessage, Sender, Subject);
    bool deleted = false;
    if (match) {
        const TMailMessage full = retrieveMessage(session, number, tempFolder);
        match = MatchesBodyFilter(full, Body);
        if (match) {
            Log(LogDetail, "Scanning " + DescribeMessage(full));
            const TAttachmentsSaved saved = SaveMessageAttachments(attachmentFiles(full), full.Date, Folder,
                                                                   savedNames_);
            // A message goes only when all it gave us is safe on disk.
            if (DeleteSource && saved.Kept >= 1 && saved.Failed == 0) {
                session.Delete(number);
                deleted = deletedAny_ = true;
                Log(LogDetail, "Deleted " + DescribeMessage(full));
            }
        }
        // Whatever did not reach the download folder.
        DeleteAttachmentFiles(full);
    }
    // Covers a failed header test and a failed body test alike; either way the header is used for
    // the description.
    if (!match)
        Log(LogDetail, "Dismissed " + DescribeMessage(headerMessage));
    return deleted;
}

void TEmailSourceThread::disconnect(MailSession &session, bool completed)
{
    if (completed) {
        SetStepState(DisconnectStep, StepRunning);
        // A POP3 server that refuses QUIT has not deleted anything: an error.
        session.Logout();
    } else {
        // While cleaningUp_ is set, the session's abort callback stops checking, so an aborted run
        // can still send the undo and the logout.
        SetStepState(DisconnectStep, StepCleanupRunning);
        cleaningUp_ = true;
        // A POP3 session that ends without QUIT commits nothing; IMAP keeps its
        // deleted flags unless they are cleared.
        bool undone = !imap();
        try {
            // Undo and logout are attempted in that order; any std::exception is swallowed so the
            // error that ended the run is the one reported.
            session.UndoDeletions();
            undone = true;
            session.Logout();
        } catch (const std::exception &) {
            // A broken connection is closed as it is.
        }
        // Logged only when deletions are still pending. undone is true when the undo succeeded or
        // for POP3; otherwise expunging_ tells an unanswered expunge apart from deletions left
        // flagged.
        if (deletedAny_)
            Log(LogDetail, undone       ? "Deletions taken back, the e-mails stay on the server"
                           : expunging_ ? "Deletions may have been carried out, the session ended before the server "
                                          "confirmed them"
                                        : "Deletions could not be taken back, the e-mails stay on the server flagged "
                                          "as deleted");
    }
    Log(LogDetail, "Disconnected from incoming server " + account_.Name);
    SetStepState(DisconnectStep, completed ? StepDone : StepCleanupDone);
}

} // namespace qv
