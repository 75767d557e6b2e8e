#pragma once

#include "engine/ActionThread.h"
#include "engine/ItemTypes.h"
#include "engine/MakeNewName.h"
#include "framework/worker/OrderedWork.h"
#include "platform/FileIdentity.h"
#include "platform/ReplacementBatch.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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
//
// A job's copies run on CopyThreads threads at once, a bounded window of files
// under way; every file's outcome (its log line, the list, the error) is told
// on the action's thread in list order, as if they ran one after the other.
// Two files copied to one target are copied one after the other; a listed
// file that an earlier copy makes or replaces is looked at once that copy is
// in place. An abort starts no further copy and waits for those under way.
class TCMRActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TCMRSettings Settings; // Destination with its constants expanded (as literals into a template)
    // The source mask of the new name, from the filter's name mask.
    std::string NamePattern;
    // How many of a job's copies run at once; 1 copies one after the other.
    int CopyThreads = DefaultCopyThreads();
    static int DefaultCopyThreads();

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    // The action's run; no copy of it is still under way when it returns or throws.
    void Execute() override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // Size, date and attributes only fill a test run's record, which its own
    // scan reads in full.
    unsigned ProcessFields() const override { return ListNames; }
    // In its turn after the outcomes of the files before it.
    void Dismiss(const std::string &path) override;
    // A file that a copy before it makes or replaces waits until every copy
    // under way is in place.
    void WaitForWorkOn(const std::string &path) override;
    // Waits for the copies under way, puts those still waiting in place and
    // tells their outcome.
    void FilesDone() override;

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TCMRSettings &settings);

private:
    TActionType actionType() const { return TActionType(ItemType); }
    // The file's new full path; nothing, and error set, when there is none.
    std::optional<std::string> newNameOf(const std::string &source, const std::string &name,
                                         const std::string &subfolder, std::string &error);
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
    // One file and what is done with it.
    struct FileTask;
    // What an operation's attempts came to.
    struct Outcome {
        std::string Error;                         // empty: done
        std::unique_ptr<FileReplacement> Waiting; // a copy still to put in place
        bool Performed = true;                    // false: not started, the run was aborted
    };
    // The outcome of one file: the record or the list, the log line.
    void tellOutcome(const FileTask &task, const std::string &error);
    // Puts what the copy left waiting in place (at once or with its batch),
    // then tells the file's outcome; a performed copy's target is then no
    // longer unplaced.
    void place(const std::shared_ptr<const FileTask> &task, Outcome &outcome, bool performed);
    void placed(const std::string &target);
    // A job's copy, worked on at once with others.
    void copyAlongside(const std::shared_ptr<const FileTask> &task, Outcome known, bool toDo);
    Operation copyOperation(std::string source, const std::string &newName);
    Operation moveOperation(std::string source, const std::string &folder, const std::string &name,
                            const std::string &newName);
    Operation renameOperation(std::string source, const std::string &folder, const std::string &name,
                              const std::string &newName) const;
    // Runs the operation under the retry rule.
    Outcome perform(const Operation &operation);
    // One attempt at the operation; throws FileError. A copy that waits to
    // replace its target comes back.
    std::unique_ptr<FileReplacement> attempt(const Operation &operation);
    std::unique_ptr<FileReplacement> copy(const std::string &source, const std::string &target, ReplaceRule rule);
    // Runs work with folder existing, made with its parents when missing.
    template <typename Work> void intoFolder(std::string_view folder, const Work &work);
    void makeNamePattern();

    // Made from Settings and NamePattern by the first file of a run.
    std::optional<NewNameMaker> newNames_;
    // A file whose new path is its own directory entry by another path (a
    // bind mount, a symbolic link to its folder) already is where it should go.
    SameEntryCheck sameEntry_;
    // Each target folder is made sure of once, by whichever copy needs it first.
    std::mutex folderMutex_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_set<std::string, TextHash, std::equal_to<>> madeFolders_;
    // A job's copies over existing files go in place a batch at a time; the
    // outcome of every file is told in order, after those before it.
    ReplacementBatch replacements_;
    // Whether the last copy found its target there: the next one probably does too.
    std::atomic<bool> lastTargetExisted_{false};
    // The targets of the copies under way or waiting for their batch, with
    // how many copies go to each: a second copy to one of them, and the walk
    // reaching one of them, wait.
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> unplacedTargets_;
    // Last: destroyed first, so no copy runs on when the rest goes.
    std::unique_ptr<TOrderedWork<Outcome>> copies_;
};

} // namespace qv
