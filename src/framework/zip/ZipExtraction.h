#pragma once

#include "platform/FolderWalk.h"

#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

class TZipFile;
class ZipWorkers;

// Extracts entries of an archive below a folder, several at a time on the
// usable cores, and puts them in place in the order they were queued.
//
// Each file is written to an unnamed file in its folder and given its name
// only when it is complete and checked, so a target is never seen torn. A file
// that replaces an existing one is flushed to disk first (a batch of them at a
// time, their folders after them), so that even a crash leaves the old content
// or the new; new files are named as they are, as a copy names them.
// Nothing is written through a symbolic link met below the folder, names that
// are absolute or climb with ".." are refused, and of the entry's attributes
// only the low bits (read-only, hidden, system, archive) are taken.
class TZipExtraction {
public:
    // Creates folder (with its parents) when it is missing. zip and workers
    // must outlive this object, zip unchanged meanwhile.
    TZipExtraction(const TZipFile &zip, const std::string &folder, ZipWorkers &workers);
    ~TZipExtraction(); // what was not put in place is discarded
    TZipExtraction(const TZipExtraction &) = delete;
    TZipExtraction &operator=(const TZipExtraction &) = delete;

    // Queues the entry: below the folder with its own folders, or by its name
    // alone. A folder entry makes its folder.
    void Add(int index, bool keepFolderStructure);
    size_t Queued() const { return queue_.size(); }
    // Queued entries beyond this many only wait: the caller takes some first.
    size_t Window() const { return window_; }
    // Puts the oldest queued entry in place (with the ones flushed with it) and
    // returns its path; raises that entry's error. The entries after a failed
    // one in its batch stay queued, not in place.
    std::string Next();

private:
    struct Extracted;
    struct Item {
        std::future<std::shared_ptr<Extracted>> result;
        std::shared_ptr<Extracted> done;
        std::exception_ptr error;
        bool placed = false;
    };

    void PlaceBatch();
    // The folder below the root, opened once for the entries that share it.
    std::shared_ptr<const FolderHandle> FolderOf(const std::vector<std::string> &components);

    const TZipFile &zip_;
    FolderHandle root_;
    std::mutex foldersMutex_;
    std::map<std::vector<std::string>, std::shared_ptr<const FolderHandle>> folders_;
    ZipWorkers &workers_;
    size_t window_;
    std::deque<Item> queue_;
};

} // namespace qv
