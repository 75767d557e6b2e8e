#pragma once

#include <string>
#include <string_view>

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
    explicit FileReplacement(std::string target); // throws FileError
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    const std::string &Target() const { return target_; }
    int Fd() const { return fd_; } // the temporary file, open for reading and writing
    void Write(std::string_view bytes);
    // Flushes the content to disk; Commit does it by itself when it replaces
    // an existing file.
    void Sync();
    // Puts the content in place under the rule; throws FileError (EEXIST,
    // EACCES, ...) and then leaves the target untouched.
    void Commit(ReplaceRule rule);

private:
    void linkAs(const std::string &name);
    void discard();
    void finish();

    std::string target_;
    std::string folder_;
    std::string name_;
    std::string tempName_; // empty while the file has no name (O_TMPFILE)
    int dirFd_ = -1;
    int fd_ = -1;
    bool synced_ = false;
};

// Applies the rule to an existing target before it is replaced: throws
// FileError EEXIST (Never) or EACCES (UnlessReadOnly and read-only). True
// when the target exists.
bool CheckReplaceRule(const std::string &target, ReplaceRule rule);

} // namespace qv
