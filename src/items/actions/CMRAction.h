#pragma once

#include "engine/ActionThread.h"
#include "engine/ItemTypes.h"
#include "platform/ReplacementBatch.h"

#include <functional>
#include <optional>
#include <string>

namespace qv {

// The copy, move and rename actions' own values, as stored with the item.
struct TCMRSettings {
    // A folder, a folder and name mask, a name mask, or a replacement
    // template; constants not yet expanded.
    std::string Destination;
    bool DestinationIsRegex = false;
    // 1 always, 2 only over a target that is not read-only, 0 never.
    int Overwrite = 1;
    bool Retry = false;
    // Extra attempts and the seconds between them; both 0 without Retry.
    int RetryCount = 3;
    int RetryDelay = 5;

    static TCMRSettings FromValues(const TStringList &values);
};

// Action types 0 copy, 1 move and 2 rename: each file that passes the filter
// gets its new name from Destination and is copied, moved or renamed there
// under the overwrite rule, retried while it is in use.
class TCMRActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TCMRSettings Settings; // Destination with its constants expanded (as literals into a template)
    // The source mask of the new name, from the filter's name mask.
    std::string NamePattern;

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // Size, date and attributes only fill a test run's record, which its own
    // scan reads in full.
    unsigned ProcessFields() const override { return ListNames; }
    // Puts the copies still waiting in place and tells their outcome.
    void FilesDone() override;

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TCMRSettings &settings);

private:
    TActionType actionType() const { return TActionType(ItemType); }
    // The file's new full path; nothing, and error set, when there is none.
    std::optional<std::string> newNameOf(const std::string &source, const std::string &subfolder,
                                         std::string &error) const;
    // A test run's record: where the file goes, and where it went (newPath,
    // empty when it stayed).
    void showResult(TFileRecord &record, const std::optional<std::string> &newName,
                    const std::string &newPath) const;
    // A job's list after a done operation: a moved or renamed file's record
    // goes, the new file's record comes.
    void keepListInStep(const std::string &folder, const std::string &name, const std::string &subfolder,
                        const std::string &newPath);
    // What one file's operation is: its words, target and the work itself.
    struct Operation;
    // The outcome of one file: the record or the list, the log line.
    void tellOutcome(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, const std::optional<std::string> &newName,
                     const Operation &operation, const std::string &error);
    Operation copyOperation(const std::string &source, const std::string &newName);
    Operation moveOperation(const std::string &folder, const std::string &name, const std::string &newName);
    Operation renameOperation(const std::string &folder, const std::string &name,
                              const std::string &newName);
    // Runs the operation under the retry rule; the error text on failure.
    std::string perform(const Operation &operation);
    // Runs operation with folder existing, made with its parents when missing.
    void intoFolder(const std::string &folder, const std::function<void()> &operation);
    void makeNamePattern();

    std::string madeFolder_;
    // A job's copies over existing files go in place a batch at a time; the
    // outcome of every file is told in order, after those before it.
    ReplacementBatch replacements_;
    std::unique_ptr<FileReplacement> waitingCopy_; // what the last attempt left to put in place
    bool lastTargetExisted_ = false;
};

} // namespace qv
