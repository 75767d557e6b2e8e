#include "items/actions/CryptAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/store/NibbleCipher.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "items/ItemValues.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"

namespace qv {

namespace {

// The cipher's second key, the same for every file.
constexpr std::string_view CryptKey = "SOFTWARE\\Tarnovell\\Quorvix";

} // namespace

void CipherFileBlock(char *block, size_t size, std::string_view password, bool encipher)
{
    // The first key is the password backwards, byte by byte.
    const std::string key(password.rbegin(), password.rend());
    CipherBuffer(block, static_cast<std::ptrdiff_t>(size), key, CryptKey, encipher);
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
    const std::string newName = Settings.AutoExtension ? newNameOf(name) : name;
    bool renamed = false;
    const std::string error = transform(folder, name, newName, renamed);
    if (renamed && record)
        record->SetValue("FullFilename", folder + newName);
    else if (renamed)
        keepListInStep(folder, name, subfolder, newName);
    const std::string done = std::string(encrypting() ? "En" : "De") + "crypted" + (renamed ? " and renamed" : "");
    const std::string verb = std::string(encrypting() ? "en" : "de") + "crypt" + (renamed ? " and rename" : "");
    ReportFileResult(record, error.empty(), done, verb, folder + name, error);
}

std::string TCryptActionThread::newNameOf(const std::string &name) const
{
    if (encrypting())
        return name + CryptExtension;
    // Only a whole name with the suffix: "a.qvx.qvx" loses one.
    return RemoveSuffix(name, CryptExtension);
}

std::string TCryptActionThread::transform(const std::string &folder, const std::string &name,
                                          const std::string &newName, bool &renamed)
{
    if (newName.empty())
        return Translate("no name would be left without the extension");
    try {
        InPlaceRewrite file(folder + name);
        // Written under the new name from the start: the old name goes only
        // once the new file is whole, so no state a run leaves can be
        // transformed twice.
        const std::unique_ptr<FileReplacement> content = file.NewContent(folder + newName);
        cipherInto(file, *content);
        PlaceRewrite(*content, file.Path());
    } catch (const FileError &e) {
        return e.SystemText();
    }
    renamed = newName != name;
    return "";
}

void TCryptActionThread::cipherInto(InPlaceRewrite &file, FileReplacement &content)
{
    const bool encipher = encrypting();
    // Many blocks per read: a block is only 1 KiB.
    std::string buffer(1024 * CryptBlockSize, '\0');
    for (;;) {
        const size_t count = file.Read(buffer.data(), buffer.size());
        CheckAborted();
        for (size_t offset = 0; offset < count; offset += CryptBlockSize)
            CipherFileBlock(buffer.data() + offset, std::min(CryptBlockSize, count - offset), Settings.Password,
                            encipher);
        content.Write(std::string_view(buffer.data(), count));
        if (count < buffer.size())
            return;
    }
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
