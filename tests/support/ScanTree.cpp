/*
 * Builds the folder-walk tree under the system temporary folder and deletes it on destruction.
 * base_ holds the tree's In folder and an Out folder beside it, and start_ is the In folder that
 * tests walk.
 */
#include "support/ScanTree.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace qvtest {

namespace fs = std::filesystem;

namespace {

void writeFiles(const fs::path &folder)
{
    // Each file holds its own name as content.
    for (const char *name : {"Z.txt", "a.log", "a.txt", "report-2024-01.txt", "report-2024-02.log", "\xc3\xa9.txt"})
        writeFile(folder / name, name);
}

} // namespace

ScanTree::ScanTree(bool withClosedFolder)
{
    std::string pattern = (fs::temp_directory_path() / "quorvix-scan-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder in the temporary folder");
    base_ = pattern;
    // mkdtemp creates the folder with mode 0700; 0755 lets the unprivileged user of
    // asUnprivilegedUser enter it.
    chmod(base_.c_str(), 0755);
    start_ = base_ / "In";
    writeFiles(start_);
    // 4 top folders times 6 times 6 gives 144 leaf folders.
    for (const char *top : {"B", "a", "c d", "\xc3\xa9"})
        for (int middle = 0; middle < 6; ++middle)
            for (int leaf = 0; leaf < 6; ++leaf)
                writeFiles(start_ / top / ("sub" + std::to_string(middle)) / ("leaf-" + std::to_string(leaf)));
    writeFile(start_ / "onlyfolders/x/y/deep.txt", "deep");
    fs::create_directories(start_ / "empty");
    writeFile(base_ / "Out/outside.txt", "outside");
    fs::create_directory_symlink(start_, start_ / "a/sub1/loop");
    fs::create_directory_symlink(base_ / "Out", start_ / "out");
    // The relative target "self" resolves to the link itself.
    fs::create_symlink("self", start_ / "B/self");
    if (withClosedFolder) {
        writeFiles(start_ / "c d/closed");
        chmod((start_ / "c d/closed").c_str(), 0);
    }
}

ScanTree::~ScanTree()
{
    std::error_code ignored;
    // Restores access first so remove_all can descend; without the folder the call just fails.
    chmod((start_ / "c d/closed").c_str(), 0755);
    fs::remove_all(base_, ignored);
}

} // namespace qvtest
