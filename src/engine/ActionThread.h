#pragma once

#include "engine/JobItemThread.h"
#include "platform/DirListing.h"
#include "platform/FolderFromRoot.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// The base of every action worker. Execute runs the action over the job's
// file list, or in a test run over the files of the test folder in Folder,
// calling ProcessFile for each file that passes the action's filter.
class TActionThread : public TJobItemThread {
public:
    using TJobItemThread::TJobItemThread;

    // The test run's step rows.
    int FolderStep = 0;
    // Only the test-folder scan uses these.
    bool IncludeSubfolders = false;
    bool KeepFolderStructure = false;
    bool KeepRootFolder = false;
    // The files this action made in a job run; they join the job's list only
    // when the action succeeds.
    TFileList NewFiles;

    void Init() override;
    void Execute() override;

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder);

    // One file that passed the filter; record is the test run's record
    // (nullptr in a job run), folder ends in "/", name is as on disk. The
    // base sets the record's FullFilename; each action does its work after.
    virtual void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                             const std::string &subfolder, std::int64_t size, TDateTime date, int attr);
    // Before the walk looks at a listed file on disk: an action whose work on
    // earlier files may still be under way finishes what would make or change
    // this one, so it finds the file as if they had run one after the other.
    virtual void WaitForWorkOn(const std::string & /*path*/) {}
    // A file the action leaves alone (gone since it was listed, or not
    // passing the filter): its "Dismissed" line. An action that tells the
    // outcomes of files later tells it in its turn, after theirs.
    virtual void Dismiss(const std::string &path);
    // One file's outcome: its result line (LogOperation) and, in a test run,
    // its record's result (SetExecutionResult with errorText).
    void ReportFileResult(TFileRecord *record, bool ok, const std::string &done, const std::string &verb,
                          const std::string &object, const std::string &errorText);
    // What ProcessFile reads of the size, date and attributes it is given,
    // as DirFields: a job's walk reads no more from disk than that and what
    // the filter tests.
    virtual unsigned ProcessFields() const { return ListAll; }
    // False skips the whole run (nothing to work with).
    virtual bool BeforeRun() { return true; }
    // After the last file of a walk that no error ended (an abort does not):
    // work held back for many files is finished here.
    virtual void FilesDone() {}
    // After the last file, whether or not the run succeeded.
    virtual void AfterRun(bool /*success*/) {}

protected:
    // The folder the file ProcessFile was given was found under (a scan's
    // root, TFileList::Root): work on the file goes down from there, never
    // through a link that took the place of a folder below it. The file's
    // own folder when the caller does not say.
    const std::string &FileRoot(const std::string &folder) const { return fileRoot_.empty() ? folder : fileRoot_; }
    // The file's folder opened from FileRoot one level at a time; the last
    // one stays open, as files come folder by folder. Throws FileError
    // (FolderReplacedError for a link in place of a folder).
    const FolderFromRoot &FileFolder(const std::string &folder);
    // Closes the folder FileFolder keeps (it was removed).
    void ForgetFileFolder() { fileFolder_.reset(); }
    // The path of a file (its folder + name) through its folder opened from
    // FileRoot, for work done at once. Throws FileError.
    std::string PathFromRoot(const std::string &path);
    // Throws FileError FolderReplacedError unless fd, the file at path opened
    // by that path, is the one reached from FileRoot.
    void CheckOpenedFromRoot(const std::string &path, int fd);

private:
    void walkFileList();
    void scanTestFolder();
    void scanFolder(const std::string &folder, const std::string &subfolder);

    int folderCount_ = 0;
    std::string fileRoot_;
    std::optional<FolderFromRoot> fileFolder_;
    std::string fileFolderRoot_, fileFolderPath_; // what fileFolder_ was opened for
};

} // namespace qv
