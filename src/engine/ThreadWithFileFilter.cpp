/*
 * Fills the file list of an item thread that works with a file filter. Setup expands custom
 * constants in the folder and the filter. The add and list methods put files either into a given
 * list or into FileList. A standalone thread makes its own list the first time one is needed, and
 * also stores each record's full name, size, date and attributes as display text; otherwise only
 * folder, name, subfolder and root are listed. Folders are handed on ending in "/", which
 * withSlash and EnsureSuffix make sure of.
 */
#include "engine/ThreadWithFileFilter.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "framework/files/FileUtils.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValue.h"

namespace qv {

namespace {

// The size with the locale's thousands separator, as the result list shows it.
std::string sizeText(std::int64_t size)
{
    const std::string digits = std::to_string(size);
    const std::string &separator = CurrentFormatSettings().ThousandSeparator;
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose count of remaining digits is a multiple of
        // three: "1234567" with "," gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

// Runs use on folder with a "/" at its end, copied only when it has none.
template <typename Use> decltype(auto) withSlash(std::string_view folder, const Use &use)
{
    if (folder.ends_with('/'))
        return use(folder);
    const std::string slashed = EnsureSuffix(folder, "/");
    return use(std::string_view(slashed));
}

} // namespace

void TThreadWithFileFilter::Setup(const std::string &folder, const TStringList &filterValues,
                                  const TStringList &constants, bool deleteSource)
{
    Folder = ExpandConstants(folder, constants);
    Filter.AddStrings(filterValues);
    ExpandConstantsInFields(Filter, nullptr, constants);
    DeleteSource = deleteSource;
}

TFileRecord *TThreadWithFileFilter::FindFileRecord(const TFileList *list, const std::string &folder,
                                                   const std::string &name)
{
    return list ? list->Find(folder, name) : nullptr;
}

TFileRecord *TThreadWithFileFilter::AddFileRecord(std::string_view folder, std::string_view name,
                                                  std::string_view subfolder, std::int64_t size, TDateTime date,
                                                  int attr, TFileList *list, std::string_view root)
{
    if (!list) {
        // Only a standalone thread that has no list makes one. ownFileList_ owns it, and it
        // becomes FileList for every later call.
        if (!FileList && Standalone) {
            ownFileList_ = std::make_unique<TFileList>();
            FileList = ownFileList_.get();
        }
        list = FileList;
    }
    if (!list)
        return nullptr;
    TFileRecord &record = list->Add(folder, name, subfolder, root);
    // A negative size, a null date or a negative attribute leaves that column unset in the record.
    if (Standalone) {
        record.SetValue("FullFilename", std::string(folder).append(name));
        if (size >= 0)
            record.SetValue("Size", sizeText(size));
        if (!IsNullDate(date))
            record.SetValue("Date", XDateTimeToStr(date));
        if (attr >= 0)
            record.SetValue("Attributes", AttributesToText(attr));
    }
    return &record;
}

void TThreadWithFileFilter::ListFile(std::string_view folder, std::string_view name, std::string_view subfolder,
                                     std::int64_t size, TDateTime date, int attr, TFileList *list,
                                     std::string_view root)
{
    // A thread that is not standalone lists only the entry, with no size, date or attributes. When
    // neither a list nor FileList is present, nothing is listed.
    if (Standalone)
        AddFileRecord(folder, name, subfolder, size, date, attr, list, root);
    else if (TFileList *into = list ? list : FileList)
        into->AddFile(folder, name, subfolder, root);
}

TFileRecord *TThreadWithFileFilter::AddExistingFile(const std::string &folder, const std::string &name)
{
    const std::string fullFolder = EnsureSuffix(folder, "/");
    const DirEntry entry = GetFileSearchRec(fullFolder + name);
    // A missing path or a folder gives nullptr. An unconvertible file date becomes NullDate, so
    // the Date column stays empty.
    if (entry.Name.empty() || !entry.IsFile())
        return nullptr;
    return AddFileRecord(fullFolder, entry.Name, "", entry.Size, FileDateOrNull(entry.Time), entry.Attr);
}

void TThreadWithFileFilter::AddNewFile(std::string_view folder, std::string_view name, std::string_view subfolder,
                                       TFileList *list)
{
    // New files are listed with size and attributes 0; in a standalone thread these are not
    // negative, so they still fill their columns.
    withSlash(folder, [&](std::string_view fullFolder) { ListFile(fullFolder, name, subfolder, 0, 0, 0, list); });
}

void TThreadWithFileFilter::AddNewFilePath(std::string_view path, std::string_view subfolder, TFileList *list)
{
    // "b.txt" with no slash is listed under an empty folder, while "/a/b.txt" splits into "/a/"
    // and "b.txt".
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        AddNewFile("", path, subfolder, list);
    else
        AddNewFile(path.substr(0, slash + 1), path.substr(slash + 1), subfolder, list);
}

bool TThreadWithFileFilter::RemoveFileRecord(std::string_view folder, std::string_view name)
{
    // Without a FileList nothing is removed and the result is false.
    return FileList &&
           withSlash(folder, [&](std::string_view fullFolder) { return FileList->Remove(fullFolder, name); });
}

TDateTime TThreadWithFileFilter::FileDateOrNull(std::int32_t packed)
{
    try {
        // Only EConvertError is caught; any other exception from the conversion passes to the
        // caller.
        return FileDateToDateTime(packed);
    } catch (const EConvertError &) {
        return NullDate;
    }
}

} // namespace qv
