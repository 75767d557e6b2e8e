#pragma once

#include "engine/ActionThread.h"
#include "framework/zip/ZipFile.h"

#include <memory>
#include <string>

namespace qv {

// Action type 6: every listed file that passes the filter goes into one
// archive, which is written only when the whole list was processed
// successfully. The entries are compressed and written to a temporary file
// beside the archive while the files come; the archive takes its place, whole,
// at the end, and the old file survives any failure.
class TZipActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    // The archive's file name, constants expanded and ".zip" added when it has
    // no extension of two or more characters.
    std::string ZipName;

    void Init() override;
    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    void AfterRun(bool success) override;
    // The entry takes the file's date and attributes as the list has them.
    unsigned ProcessFields() const override { return ListAll; }

    // append: start from the archive path holds, if any.
    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, bool append, const std::string &path);

    // The test run's step rows: "Processing folders", "Processing files",
    // "Creating zip file".
    static constexpr int SaveStep = 2;

private:
    void saveArchive();

    std::unique_ptr<TZipFile> zip_;
    // Why no archive can be written (it has no name, or the archive to
    // append to cannot be used); nothing is written then.
    std::string archiveError_;
    // Files logged as added in this run, and whether the archive holding them
    // was saved or its save failed, which says so by itself.
    bool added_ = false;
    bool saveTried_ = false;
};

} // namespace qv
