/*
 * Runs the attribute action: each file that passes the filter gets its archive, system, hidden and
 * read-only bits set, cleared or kept, and the result is reported. The settings are text flags
 * read from the stored values, and a missing one means keep. NewAttributes combines them with the
 * attributes the walk read to get the new bit set. LoadFromValues keeps only the filter part of
 * the values and sends everything through Setup, with no folder and no subfolders.
 */
#include "items/actions/AttributeAction.h"

#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "items/ItemValues.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"

namespace qv {

namespace {

// A value never stored keeps its attribute, as the editor's default does.
std::string triState(const TStringList &values, std::string_view name)
{
    const std::string value = values.Values(name);
    // Example: an absent AttributeHidden gives "-1", so hidden stays as the file has it.
    return value.empty() ? "-1" : value;
}

// "0" clears the bit, "-1" keeps it as in attr, anything else sets it.
int bitFor(const std::string &value, int bit, int attr)
{
    if (value == "0")
        return 0;
    if (value == "-1")
        return attr & bit;
    return bit;
}

} // namespace

TAttributeSettings TAttributeSettings::FromValues(const TStringList &values)
{
    return {triState(values, "AttributeArchive"), triState(values, "AttributeSystem"),
            triState(values, "AttributeHidden"), triState(values, "AttributeReadonly")};
}

int TAttributeSettings::NewAttributes(int attr) const
{
    // Example: a file that is hidden and read-only, with Hidden "0" and every other flag "-1",
    // comes out read-only only.
    return bitFor(Archive, faArchive, attr) | bitFor(System, faSysFile, attr) | bitFor(Hidden, faHidden, attr) |
           bitFor(ReadOnly, faReadOnly, attr);
}

void TAttributeActionThread::Init()
{
    TActionThread::Init();
    // Resets every flag to "-1", so no earlier settings carry over.
    Settings = TAttributeSettings();
}

void TAttributeActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // When Type is absent, the item type defaults to the attribute action.
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Attributes)), false, false, false,
          TAttributeSettings::FromValues(values));
}

void TAttributeActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                                   const TStringList &constants, bool deleteSource, int itemType,
                                   bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
                                   const TAttributeSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
}

void TAttributeActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                         const std::string &subfolder, std::int64_t size, TDateTime date,
                                         int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    const int newAttributes = Settings.NewAttributes(attr);
    // When a record is given, it shows the new attributes as text before the change is tried.
    if (record)
        record->SetValue("NewAttributes", AttributesToText(newAttributes));
    std::string error;
    try {
        // The FileError is caught so the file's result line is still written, carrying the
        // system's error text.
        SetFileAttributes(PathFromRoot(path), newAttributes);
    } catch (const FileError &e) {
        error = e.SystemText();
    }
    // Success means only that no error text was set.
    ReportFileResult(record, error.empty(), "Changed attributes of", "change attributes of", path, error);
}

} // namespace qv
