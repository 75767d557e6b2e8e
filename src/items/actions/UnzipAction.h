#pragma once

#include "engine/ActionThread.h"

#include <memory>
#include <string>

namespace qv {

class TZipFile;
class ZipWorkers;

// The unzip action's own values, as stored with the item.
struct TUnzipSettings {
    // Where the entries go; constants not yet expanded.
    std::string ExtractionFolder;
    // Recreate the entries' folders below the extraction folder, or put every
    // entry straight into it.
    bool KeepFolderStructure = true;
    // The entry filter: the filter values under the prefix "ZIP_".
    TStringList ZipFilter;

    static TUnzipSettings FromValues(const TStringList &values);
};

// Action type 7: each listed file that passes the filter is read as an
// archive, and its entries that pass the entry filter are extracted into the
// extraction folder. A failure ends the work on that archive only; what was
// extracted before it stays.
class TUnzipActionThread : public TActionThread {
public:
    // job: the run the item belongs to; nullptr for a test run.
    explicit TUnzipActionThread(TJobRun *job);
    ~TUnzipActionThread() override;

    // ExtractionFolder ends in "/" and has its constants expanded, as have
    // the entry filter's expandable values.
    TUnzipSettings Settings;

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // The archive is read from disk; the list's size, date and attributes are not used.
    unsigned ProcessFields() const override { return ListNames; }

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TUnzipSettings &settings);

private:
    // Extracts the entries of zip that pass the entry filter, counting the
    // files; raises the error that ends the work on the archive.
    void extractEntries(const TZipFile &zip, int &count);

    // The threads that extract, started for the first archive and kept for the others.
    std::unique_ptr<ZipWorkers> workers_;
};

} // namespace qv
