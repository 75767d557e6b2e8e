#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace qv {

// What happens to an existing target of a copy, move or write.
enum class ReplaceRule {
    Never,          // an existing target is an error (EEXIST), checked atomically
    UnlessReadOnly, // a read-only target is an error (EACCES), as for any write
    Always,         // any target is replaced, read-only or not
};

// New content for a file, written to a temporary file in the target's folder
// and put in place by Commit only when complete: readers never see a partial
// file and the old content survives any failure. Without Commit the
// temporary file is discarded.
class FileReplacement {
public:
    // mode: the new file's permission bits, as open() takes them (the umask
    // applies). Throws FileError.
    explicit FileReplacement(std::string target, mode_t mode = 0666);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    const std::string &Target() const { return target_; }
    int Fd() const { return fd_; } // the temporary file, open for reading and writing
    void Write(std::string_view bytes);
    const std::string &Folder() const { return folder_; }
    // Starts writing the content to the device without waiting for it, and
    // waits until it is written: a batch of files is written faster when all
    // of them are under way first. Neither makes it durable (see Sync).
    void StartWriting();
    void WaitWritten();
    // Flushes the content to disk; Commit does it by itself when it replaces
    // an existing file.
    void Sync();
    // Who makes a replacing file durable before Commit renames it over its
    // target: Commit itself (the file, then after the rename its folder), or
    // the caller, for many files at once (ReplacementBatch).
    enum class Durability { Own, ByCaller };
    // Puts the content in place under the rule; throws FileError (EEXIST,
    // EACCES, ...) and then leaves the target untouched.
    void Commit(ReplaceRule rule, Durability durability = Durability::Own);
    // Commit for a target the caller has just found missing: the file takes
    // the target's name in one step that fails when the name is taken, and a
    // target that turned up meanwhile is replaced under the rule as by Commit.
    void CommitNew(ReplaceRule rule);
    // The first step of CommitNew alone: true when the file took the
    // target's name, false when the name is taken (the file stays, for
    // Commit); throws FileError for any other failure, also for a write that
    // fails only at the close, which gives the name up again.
    bool PlaceIfNew();
    // A check that every way of putting the file in place runs last, just
    // before the file takes its name; it throws FileError to keep the target
    // as it is.
    void CheckBeforePlacing(std::function<void()> check) { checkBeforePlacing_ = std::move(check); }

private:
    int placeNew();
    void replace(Durability durability);
    int linkAs(const std::string &path);
    void discard();
    void finish(Durability durability);

    std::string target_;
    std::string folder_;   // the target's folder, for opening it
    std::string prefix_;   // the target's path up to and including its last "/"
    std::string name_;
    std::string tempPath_; // empty while the file has no name (O_TMPFILE)
    int fd_ = -1;
    bool synced_ = false;
    std::function<void()> checkBeforePlacing_;
};

// Gives an open file without a name (O_TMPFILE) the name in folderFd
// (AT_FDCWD for a path); the errno, EEXIST when the name is taken.
int LinkOpenFile(int fd, int folderFd, const char *name);

// The pieces both kinds of new file are made of. A folder is named by
// folderFd with folder "." and an empty prefix, or by AT_FDCWD with its path
// as folder and the path up to and including its last "/" as prefix; the
// temporary names returned carry the prefix.

// Opens a file for new content of name: without a name where the file system
// allows, so nothing is left behind if the program dies mid-write, else under
// a free temporary name beside it (NewTempName), stored in tempName. The
// first time in a folder it removes what runs that are gone left there. mode
// as open() takes it. -1 with errno on failure.
int OpenNewContent(int folderFd, const std::string &folder, const std::string &prefix, const std::string &name,
                   std::string &tempName, mode_t mode = 0666);
// Gives an open file without a name a free temporary name beside name and
// returns it; throws FileError naming path.
std::string LinkUnderTempName(int fd, int folderFd, const std::string &prefix, const std::string &name,
                              const std::string &path);
// Renames from to to in folderFd unless to exists, in one step where the file
// system can; the errno, EEXIST when to is taken.
int RenameNoReplace(int folderFd, const std::string &from, const std::string &to);

// Applies the rule to an existing target before it is replaced: throws
// FileError EEXIST (Never) or EACCES (UnlessReadOnly and read-only). True
// when the target exists.
bool CheckReplaceRule(const std::string &target, ReplaceRule rule);
// The same for a target whose lstat the caller already has.
void CheckReplaceRule(const std::string &target, const struct stat &existing, ReplaceRule rule);

// Flushes a folder's entries to disk; failures are ignored (nothing to undo).
void FlushFolder(const std::string &folder);
// Makes a file's content durable. Throws FileError.
void FlushFile(const std::string &path);
// Makes a file already in place durable: its content, then its name in folder
// (which ends in "/"). Throws FileError.
void FlushFileAndName(const std::string &folder, const std::string &name);

} // namespace qv
