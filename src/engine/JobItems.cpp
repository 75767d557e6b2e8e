/*
 * Describes a job's two item lists, sources and actions, for the job editor's list and the job
 * record. Each kind gets three shown columns, Type plus the display values _Path and _Filename,
 * and lists every value an item may hold as an extra field, the filter values included. Shown rows
 * are built by adding display values (ItemRow). Values go back to the record by dropping display
 * and empty lines, through ItemValues for one row and ListToString for all rows.
 */
#include "engine/JobItems.h"

namespace qv {

// Both constructors add these to the extra fields; actions add them a second time under
// ZipFilterPrefix.
const std::array<const char *, 29> FilterValueNames{
    "FilterFilenameEnabled",       "FilterFilename",
    "FilterFilenameCaseSensitive", "FilterFilenameRegex",
    "FilterFileSizeFromEnabled",   "FilterFileSizeFrom",
    "FilterFileSizeFromUnit",      "FilterFileSizeToEnabled",
    "FilterFileSizeTo",            "FilterFileSizeToUnit",
    "FilterFileAttributesEnabled", "FilterFileAttributeArchive",
    "FilterFileAttributeSystem",   "FilterFileAttributeHidden",
    "FilterFileAttributeReadonly", "FilterFileDateFromEnabled",
    "FilterFileDateFromType",      "FilterFileDateFromDate",
    "FilterFileDateFromTime",      "FilterFileDateFromDirection",
    "FilterFileDateFromDays",      "FilterFileDateFromHours",
    "FilterFileDateToEnabled",     "FilterFileDateToType",
    "FilterFileDateToDay",         "FilterFileDateToTime",
    "FilterFileDateToDirection",   "FilterFileDateToDays",
    "FilterFileDateToHours",
};

namespace {

// The value names of every source kind, beside the columns.
constexpr const char *SourceValueNames[] = {
    "Path", "Filename", "DownloadFolder", "IncludeSubfolders", "KeepFolderStructure", "KeepRootFolder",
    "Account", "Parameters", "StatusEnabled", "Status", "SenderEnabled", "Sender", "SenderCaseSensitive",
    "SenderRegex", "SubjectEnabled", "Subject", "SubjectCaseSensitive", "SubjectRegex", "BodyEnabled", "Body",
    "BodyCaseSensitive", "BodyRegex", "DeleteSource", "ExcludeFoldersEnabled", "ExcludeFolders",
    "ExcludeFoldersCaseSensitive", "ExcludeFoldersRegex",
};

// The value names of every action kind, beside the columns.
constexpr const char *ActionValueNames[] = {
    "Path", "PathCaseSensitive", "PathRegex", "PathReplace", "PathMatchType", "Filename",
    "KeepFolderStructure", "AttributeArchive", "AttributeSystem", "AttributeHidden", "AttributeReadonly",
    "DateCreation", "DateModification", "DateAccess", "DateType", "DateDate", "DateTime", "DateDays",
    "DateHours", "DateDirection", "DateShiftDays", "DateShiftHours", "DateShiftDirection", "Account", "To",
    "CC", "BCC", "Subject", "Body", "Append", "RemoveCurrent", "RemoveParent", "RemoveEmptySubfolders",
    "Password", "AutoExtension", "Overwrite", "Retry", "RetryCount", "RetryDelay", "SendOnlyWithAttachments",
    "ExitCodeError",
};

// Prepended to each filter name to give the unzip action's second filter set, such as
// "ZIP_FilterFilename".
const std::string ZipFilterPrefix = "ZIP_";

// Registers the field as a string and its caption with a column width, in the same call, so the
// field and caption lists grow together in column order.
void addColumn(TObjectDescriptor &kind, const char *field, const char *caption, int width)
{
    kind.Fields.Add(field, TFieldType::String);
    kind.Captions.Add(caption, width);
}

} // namespace

// Accounts are kept for AddDisplayValues, which hands them to the kind's display-value function.
TJobItems::TJobItems(std::string pluralNameKey, std::string singularNameKey, TItemAccounts accounts)
    : TQuorvixObjectDescriptor(nullptr, std::move(pluralNameKey), std::move(singularNameKey), ""),
      Accounts(std::move(accounts))
{
}

std::string TJobItems::ListToString(const std::vector<TStringList> &rows) const
{
    std::vector<TStringList> stored;
    // Rows are taken by copy, so the caller's shown rows keep their display values.
    for (TStringList values : rows) {
        RemoveDisplayValues(values);
        // A shown row carries a line for every column and extra field of the
        // list; like any record, a stored row keeps only values it has.
        TStringList kept;
        // Example: the shown row {"Type=2", "_Path=C:\x", "Filename="} loses "_Path=C:\x" in
        // RemoveDisplayValues and "Filename=" here, and is stored as {"Type=2"}.
        for (int i = 0; i < values.Count(); ++i)
            if (!values.ValueFromIndex(i).empty())
                kept.Add(values[i]);
        stored.push_back(std::move(kept));
    }
    return TQuorvixObjectDescriptor::ListToString(stored);
}

TCachedItem TJobItems::ItemRow(TStringList values) const
{
    // values is a copy, so the display values land only in the returned row.
    AddDisplayValues(values);
    return RowFromValues(values);
}

TStringList TJobItems::ItemValues(const TCachedItem &row) const
{
    const TStringList lines = LoadListItem(row);
    TStringList values;
    // Both filters act on each line by name, so a display value is dropped even when it is not
    // empty.
    for (int k = 0; k < lines.Count(); ++k)
        if (!IsDisplayValueName(lines.Names(k)) && !lines.ValueFromIndex(k).empty())
            values.Add(lines[k]);
    return values;
}

TSources::TSources(TItemAccounts accounts) : TJobItems("Sources", "Source", std::move(accounts))
{
    // Sources show Type, then _Path, then _Filename; actions put _Filename before _Path.
    addColumn(*this, "Type", " ", 58);
    addColumn(*this, "_Path", "Source", 200);
    addColumn(*this, "_Filename", "Filename", 155);
    for (const char *name : SourceValueNames)
        ExtraFields.Add(name);
    for (const char *name : FilterValueNames)
        ExtraFields.Add(name);
}

void TSources::AddDisplayValues(TStringList &values) const
{
    AddSourceDisplayValues(values, Accounts);
}

TActions::TActions(TItemAccounts accounts) : TJobItems("Actions", "Action", std::move(accounts))
{
    addColumn(*this, "Type", " ", 85);
    addColumn(*this, "_Filename", "Folder and filename", 150);
    addColumn(*this, "_Path", "Target", 180);
    for (const char *name : ActionValueNames)
        ExtraFields.Add(name);
    // Each filter name is added twice, plain and with the "ZIP_" prefix, so both filter sets of
    // the unzip action are known fields.
    for (const char *name : FilterValueNames) {
        ExtraFields.Add(name);
        ExtraFields.Add(ZipFilterPrefix + name);
    }
}

void TActions::AddDisplayValues(TStringList &values) const
{
    AddActionDisplayValues(values, Accounts);
}

} // namespace qv
