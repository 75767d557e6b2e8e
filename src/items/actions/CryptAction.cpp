#include "items/actions/CryptAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/store/NibbleCipher.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "framework/worker/OrderedWork.h"
#include "framework/zip/ZipWorkers.h"
#include "items/ItemValues.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"

#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace qv {

namespace {

// The cipher's second key, the same for every file.
constexpr std::string_view CryptKey = "SOFTWARE\\Tarnovell\\Quorvix";

// A large file goes through the cipher in pieces of whole blocks, several at
// once; smaller files in one piece.
constexpr size_t PieceSize = 1024 * CryptBlockSize;
// How much is written between two starts of the disk's writing.
constexpr std::int64_t WritebackSize = 16 * PieceSize;

// The error code of a file operation, 0 when it succeeded.
int codeOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const FileError &e) {
        return e.Code();
    }
    return 0;
}

// The system's text for the failure of a file operation, "" when it succeeded.
std::string failureOf(const std::function<void()> &operation)
{
    const int code = codeOf(operation);
    return code ? SystemErrorText(code) : "";
}

// The cipher's first key: the password backwards, byte by byte.
std::string firstKey(std::string_view password)
{
    return std::string(password.rbegin(), password.rend());
}

} // namespace

void CipherFileBlock(char *block, size_t size, std::string_view password, bool encipher)
{
    CipherBuffer(block, static_cast<std::ptrdiff_t>(size), firstKey(password), CryptKey, encipher);
}

TCryptSettings TCryptSettings::FromValues(const TStringList &values)
{
    TCryptSettings settings;
    settings.Password = values.Values("Password");
    // On unless stored off.
    settings.AutoExtension = values.Values("AutoExtension").empty() || FlagValue(values, "AutoExtension");
    return settings;
}

void TCryptActionThread::Init()
{
    TActionThread::Init();
    Settings = TCryptSettings();
}

void TCryptActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Encrypt)), false, false, false,
          TCryptSettings::FromValues(values));
}

void TCryptActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                               const TStringList &constants, bool deleteSource, int itemType, bool includeSubfolders,
                               bool keepFolderStructure, bool keepRootFolder, const TCryptSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
    Settings.Password = ExpandConstants(settings.Password, constants);
}

bool TCryptActionThread::encrypting() const
{
    return ItemType != int(TActionType::Decrypt);
}

void TCryptActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    // A file enciphered with no key at all would be protected by nothing;
    // the action stops before touching one.
    if (Settings.Password.empty())
        throw Exception(Translate("The password is empty"));
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    const std::string newName = Settings.AutoExtension ? newNameOf(name) : name;
    // A file waiting in the batch under the new name, or whose old name
    // goes: it is in place first, as if done before this one.
    WaitForWorkOn(folder + newName);
    std::unique_ptr<FileReplacement> content;
    bool large = false;
    std::string error = newName.empty() ? Translate("no name would be left without the extension") : "";
    // What the new name replaces is told: it may be a file of the list.
    struct stat existing;
    const bool replacing =
        error.empty() && newName != name && lstat((folder + newName).c_str(), &existing) == 0;
    if (error.empty())
        error = failureOf([&] { content = newContent(path, folder + newName, large); });
    const auto tell = [this, record, folder, name, subfolder, newName, error, replacing](int placeError) {
        const std::string message = placeError ? SystemErrorText(placeError) : error;
        if (message.empty()) {
            tellDone(record, folder, name, subfolder, newName);
            if (replacing && Logs(LogSuccess))
                Log(LogSuccess, Translate("Replaced the existing file ") + folder + newName);
        } else
            ReportFileResult(record, false, "", std::string(encrypting() ? "en" : "de") + "crypt", folder + name,
                             message);
    };
    // A job's small files go in place a batch at a time; a large file, or a
    // test run's, at once, told in its turn.
    if (content && !Standalone && !large) {
        const std::string target = content->Target();
        waitingNames_.insert(path);
        waitingNames_.insert(target);
        replacements_.Add(std::move(content), RewriteRule(target, path),
                          [this, tell, target, path](int placeError) {
                              waitingNames_.erase(waitingNames_.find(path));
                              waitingNames_.erase(waitingNames_.find(target));
                              if (!placeError)
                                  placeError = codeOf([&] { RemoveRewrittenName(target, path); });
                              tell(placeError);
                          });
        return;
    }
    const int placeError = content ? codeOf([&] { PlaceRewrite(*content, path); }) : 0;
    if (replacements_.Empty()) {
        tell(placeError);
        return;
    }
    // Told after the files waiting before it; until then the walk finds its
    // names as the list has them only once the batch is in place.
    const std::string target = folder + newName;
    waitingNames_.insert(path);
    waitingNames_.insert(target);
    replacements_.Add(nullptr, ReplaceRule::Always, [this, tell, placeError, path, target](int) {
        waitingNames_.erase(waitingNames_.find(path));
        waitingNames_.erase(waitingNames_.find(target));
        tell(placeError);
    });
}

void TCryptActionThread::tellDone(TFileRecord *record, const std::string &folder, const std::string &name,
                                  const std::string &subfolder, const std::string &newName)
{
    const bool renamed = newName != name;
    if (renamed && record)
        record->SetValue("FullFilename", folder + newName);
    else if (renamed)
        keepListInStep(folder, name, subfolder, newName);
    const std::string done = std::string(encrypting() ? "En" : "De") + "crypted" + (renamed ? " and renamed" : "");
    ReportFileResult(record, true, done, "", folder + name, "");
}

void TCryptActionThread::WaitForWorkOn(const std::string &path)
{
    if (waitingNames_.contains(path))
        replacements_.Flush();
}

void TCryptActionThread::Dismiss(const std::string &path)
{
    if (!Logs(LogDetail))
        return;
    // Told in its turn, after the files before it.
    replacements_.Add(nullptr, ReplaceRule::Always, [this, path](int) { TActionThread::Dismiss(path); });
}

void TCryptActionThread::FilesDone()
{
    replacements_.Flush();
}

void TCryptActionThread::Execute()
{
    // An abort inside a file ends the walk without FilesDone: the files in
    // place are told, those still waiting are dropped as they are.
    {
        const ScopedBatchEnd end(replacements_);
        TActionThread::Execute();
    }
    waitingNames_.clear();
}

std::string TCryptActionThread::newNameOf(const std::string &name) const
{
    if (encrypting())
        return name + CryptExtension;
    // Only a whole name with the suffix: "a.qvx.qvx" loses one.
    return RemoveSuffix(name, CryptExtension);
}

std::unique_ptr<FileReplacement> TCryptActionThread::newContent(const std::string &path, const std::string &target,
                                                                bool &large)
{
    InPlaceRewrite file(path);
    CheckOpenedFromRoot(path, file.Descriptor());
    // Written under the new name from the start: the old name goes only once
    // the new file is whole, so no state a run leaves can be transformed twice.
    std::unique_ptr<FileReplacement> content = file.NewContent(target);
    large = file.Size() > std::int64_t(PieceSize);
    if (large) {
        cipherPieces(file, *content);
        return content;
    }
    std::string bytes = file.ReadAll();
    cipher(bytes);
    content->Write(bytes);
    return content;
}

void TCryptActionThread::cipher(std::string &bytes) const
{
    CipherBlocks(bytes.data(), bytes.size(), CryptBlockSize, firstKey(Settings.Password), CryptKey, encrypting());
}

void TCryptActionThread::cipherPieces(const InPlaceRewrite &file, FileReplacement &content)
{
    // The whole pieces as the file was opened are read and ciphered on the
    // usable cores, and written here in order: writes to one file take turns
    // in the kernel anyway, and threads waiting for their turn only spin. A
    // few pieces per core under way keep the memory bounded whatever the
    // file's size; their buffers go round.
    const std::int64_t whole = file.Size() / std::int64_t(PieceSize) * std::int64_t(PieceSize);
    const size_t cores = UsableCores();
    std::mutex spareMutex;
    std::vector<std::string> spare;
    TOrderedWork<std::string> pieces(int(cores), 3 * cores);
    std::int64_t written = 0;
    for (std::int64_t at = 0; at < whole; at += std::int64_t(PieceSize)) {
        CheckAborted();
        pieces.Add(
            [&, at] {
                std::string buffer;
                {
                    const std::lock_guard lock(spareMutex);
                    if (!spare.empty()) {
                        buffer = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                cipherPiece(file, buffer, at, true);
                return buffer;
            },
            [&](std::string &piece) {
                content.Write(piece);
                // The disk writes as the pieces come: the flush at the end finds little left.
                if ((written += std::int64_t(piece.size())) % WritebackSize == 0)
                    content.StartWriting();
                const std::lock_guard lock(spareMutex);
                spare.push_back(std::move(piece));
            });
    }
    pieces.Finish();
    // The rest, also what the file has grown by since, in order.
    std::string buffer;
    for (std::int64_t at = whole;; at += std::int64_t(PieceSize)) {
        CheckAborted();
        cipherPiece(file, buffer, at, false);
        content.Write(buffer);
        if (buffer.size() < PieceSize)
            return;
    }
}

void TCryptActionThread::cipherPiece(const InPlaceRewrite &file, std::string &buffer, std::int64_t at,
                                     bool whole) const
{
    buffer.resize(PieceSize);
    buffer.resize(file.ReadAt(buffer.data(), PieceSize, at));
    // A piece missing from the middle would leave the file shorter than it says.
    if (whole && buffer.size() < PieceSize)
        ThrowFileError(RewrittenChangedError, "Cannot encrypt", file.Path());
    cipher(buffer);
}

void TCryptActionThread::keepListInStep(const std::string &folder, const std::string &name,
                                        const std::string &subfolder, const std::string &newName)
{
    // The new file joins the list only when the whole action succeeds.
    RemoveFileRecord(folder, name);
    RemoveFileRecord(folder, newName);
    AddNewFilePath(folder + newName, subfolder, &NewFiles);
}

} // namespace qv
