#pragma once

#include <filesystem>

namespace qvtest {

// A tree for the tests of folder walks, in a folder of /tmp that every user
// may read (see asUnprivilegedUser), removed with the object. Below path():
// files ("*.txt", "*.log") directly in the folder and in 150-odd folders three
// deep, more than the walks list ahead; names whose byte order differs from
// the dictionary's ("Z.txt" before "a.txt", "B" before "a", "\xc3\xa9" after
// "z") and that share their first eight bytes; a folder holding only folders,
// an empty folder, a link to a folder above (a loop), a link out of the tree,
// a link to itself (an entry that cannot be read) and, when asked, "closed", a
// folder only root may read.
class ScanTree {
public:
    explicit ScanTree(bool withClosedFolder = false);
    ~ScanTree();
    ScanTree(const ScanTree &) = delete;
    ScanTree &operator=(const ScanTree &) = delete;

    const std::filesystem::path &path() const { return start_; }

private:
    std::filesystem::path base_;
    std::filesystem::path start_;
};

} // namespace qvtest
