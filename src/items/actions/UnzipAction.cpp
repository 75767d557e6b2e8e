/*
 * Reads each listed file as a zip archive and extracts the entries that pass the entry filter into
 * the extraction folder, counting the extracted files for the file's result row. Setup expands
 * constants in the extraction folder and the entry filter, and gives a non-empty folder a trailing
 * "/". ProcessFile rejects an empty folder, loads the archive and passes it to extractEntries.
 * extractEntries picks one of two prepared filters for each entry and queues each passing entry on
 * a TZipExtraction that runs on workers kept across archives. It writes the log lines in archive
 * order as queued entries are taken back.
 */
#include "items/actions/UnzipAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "framework/zip/ZipExtraction.h"
#include "framework/zip/ZipFile.h"
#include "framework/zip/ZipWorkers.h"
#include "items/ItemValues.h"

#include <deque>
#include <exception>
#include <optional>

namespace qv {

namespace {

// The entry filter's values are stored under this prefix. FromValues copies them out with it, and
// both prepared filters read them through it.
const std::string EntryFilterPrefix = "ZIP_";
// Of the external attributes the entry filter sees the DOS bits.
constexpr int FilteredAttributes = 0x3F;

// An entry as the filter and the log see it: its folder ("docs/", "" at the
// top) and its file name ("" for a folder entry).
struct EntryPath {
    std::string folder;
    std::string name;

    // Leading slashes go first. So "/docs/a.txt" gives folder "docs/" and name "a.txt", "docs/"
    // gives folder "docs/" and name "", and "a.txt" gives folder "" and name "a.txt".
    explicit EntryPath(const std::string &entryName)
    {
        std::string path = entryName;
        while (path.starts_with('/'))
            path.erase(0, 1);
        const size_t slash = path.rfind('/');
        // The folder keeps its trailing slash, so folder + name rebuilds the stripped path.
        folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        name = path.substr(folder.size());
    }
    std::string shown() const { return folder + name; }
};

// One entry on its way to the log, in archive order.
struct EntryEvent {
    EntryPath path;
    // False for a dismissed entry. Such an event only logs a dismissal and takes nothing from the
    // extraction.
    bool extracted;
};

} // namespace

TUnzipSettings TUnzipSettings::FromValues(const TStringList &values)
{
    TUnzipSettings settings;
    settings.ExtractionFolder = values.Values("Path");
    // Missing means the default, on.
    const std::string keep = values.Values("KeepFolderStructure");
    // Only "1" or a missing value keeps the structure; "0" or any other text turns it off.
    settings.KeepFolderStructure = keep.empty() || keep == "1";
    CopyFilterValues(values, settings.ZipFilter, EntryFilterPrefix);
    return settings;
}

TUnzipActionThread::TUnzipActionThread(TJobRun *job) : TActionThread(job) {}

TUnzipActionThread::~TUnzipActionThread() = default;

void TUnzipActionThread::Init()
{
    TActionThread::Init();
    // Resets the settings after the base Init so values from an earlier load do not carry over;
    // workers_ is kept.
    Settings = TUnzipSettings();
}

void TUnzipActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // The item's filter values drive the file list. Source folder, deletion and the subfolder
    // options stay empty or off, and the type defaults to unzip when "Type" is missing.
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Unzip)), false, false, false,
          TUnzipSettings::FromValues(values));
}

void TUnzipActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                               const TStringList &constants, bool deleteSource, int itemType,
                               bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
                               const TUnzipSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
    Settings.ExtractionFolder = ExpandConstants(settings.ExtractionFolder, constants);
    // An empty folder stays empty rather than becoming "/", so ProcessFile can refuse it.
    if (!Settings.ExtractionFolder.empty())
        Settings.ExtractionFolder = EnsureSuffix(Settings.ExtractionFolder, "/");
    ExpandConstantsInFields(Settings.ZipFilter, nullptr, constants);
}

void TUnzipActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    int count = 0;
    std::string error;
    try {
        TZipFile zip;
        // Checked for each file, so every listed archive gets its own error row.
        if (Settings.ExtractionFolder.empty()) {
            // It would name the root folder.
            error = Translate("the extraction folder is empty");
        } else if (!zip.LoadFromFile(path)) {
            error = Translate("Not a valid zip file");
        } else {
            Log(LogDetail, "Processing zip file " + path);
            extractEntries(zip, count);
        }
    } catch (const std::exception &e) {
        // Any std::exception from loading or extracting becomes this archive's error. count still
        // holds the files extracted before it, and the row reports them.
        error = e.what();
    }
    if (record)
        record->SetValue("Unzipped", std::to_string(count) + (count > 1 ? " files" : " file"));
    ReportFileResult(record, error.empty(), "Unzipped " + std::to_string(count), "unzip", "files from " + path,
                     error);
}

void TUnzipActionThread::extractEntries(const TZipFile &zip, int &count)
{
    // A wildcard mask without a folder matches the name in any folder, the top
    // of the archive included: there the name is tested alone, since an entry
    // there has no folder for the mask's "*/" to match.
    const TPreparedFileFilter nested(Settings.ZipFilter, true, true, true, EntryFilterPrefix);
    const TPreparedFileFilter top(Settings.ZipFilter, false, true, true, EntryFilterPrefix);
    // Created at the first passing entry, so an archive with no passing entry starts no workers
    // and extracts nothing.
    std::optional<TZipExtraction> extraction;
    std::deque<EntryEvent> events;
    // Lines go out in archive order, each extracted entry once it is in place.
    const auto report = [&](size_t keep) {
        // Dismissed events at the front go out at once. An extracted one waits until more than
        // keep entries are queued, and each Next pairs with the oldest extracted event, so lines
        // stay in archive order. extraction is dereferenced only for an extracted event, which
        // exists only after emplace.
        while (!events.empty() && (!events.front().extracted || extraction->Queued() > keep)) {
            const EntryEvent event = std::move(events.front());
            events.pop_front();
            if (!event.extracted) {
                Log(LogDetail, "Dismissed from zip file " + event.path.shown());
                continue;
            }
            const std::string target = extraction->Next();
            // A folder entry is extracted but neither counted nor added to the new files.
            if (!event.path.name.empty()) {
                ++count;
                if (!Standalone)
                    AddNewFilePath(target, Settings.KeepFolderStructure ? RemoveSuffix(event.path.folder, "/") : "",
                                   &NewFiles);
            }
            Log(LogSuccess, "Using from zip file " + event.path.shown());
        }
    };
    for (int i = 0; i < zip.Count(); ++i) {
        CheckAborted();
        const TZipEntry &entry = zip.Entry(i);
        EntryPath path(entry.Name);
        // A top-level entry has an empty folder and so uses the top filter.
        const TPreparedFileFilter &filter = path.folder.empty() ? top : nested;
        const bool passes = filter.Matches(path.folder, path.name, entry.UncompressedSize(),
                                           static_cast<std::int32_t>(entry.DosDateTime()),
                                           static_cast<int>(entry.ExternalAttributes()) & FilteredAttributes);
        if (passes) {
            if (!workers_)
                workers_ = std::make_unique<ZipWorkers>();
            if (!extraction)
                extraction.emplace(zip, Settings.ExtractionFolder, *workers_);
            extraction->Add(i, Settings.KeepFolderStructure);
        }
        // Pushed after Add so that report pairs this event with its queued extraction.
        events.push_back({std::move(path), passes});
        // Up to Window() entries stay queued so the workers keep busy. Before any extraction
        // exists the front can only be dismissed entries, which flush with keep 0.
        report(extraction ? extraction->Window() : 0);
    }
    // keep 0 drains every remaining extraction before returning.
    report(0);
}

} // namespace qv
