#pragma once

#include "platform/DirListing.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qv {

// One folder of a FolderLookahead walk, listed (and its files marked) by
// whichever thread got to it.
struct LookaheadFolder {
    // As the walk names it: the start as given, below it the parent's Path
    // followed by the folder's name.
    std::string Named;
    // Named ending in "/".
    std::string Path;
    // Relative to the start: the start's as given; below it the parent's,
    // "/" and the folder's name (just the name when the parent's is empty).
    std::string Relative;
    // Excluded by the walk's Exclude: neither listed nor walked below.
    bool Excluded = false;
    // The message of a listing that failed; Entries is empty then.
    std::string Error;
    std::vector<DirEntry> Entries;
    // Mark's answer for each entry that is a file (false for the others), up
    // to MarkErrorAt, the entry for which Mark threw MarkError.
    std::vector<bool> Marks;
    std::size_t MarkErrorAt = SIZE_MAX;
    std::exception_ptr MarkError;
};

struct FolderLookaheadOptions {
    // What the listings read (DirFields).
    unsigned Fields = ListNames;
    // Walk the subfolders too, never through a link to a folder.
    bool Recursive = false;
    // Whether to leave a folder out, by its Named; none when empty.
    std::function<bool(const std::string &named)> Exclude;
    // The mark of a file entry of the folder path; none when empty.
    std::function<bool(const std::string &path, const DirEntry &file)> Mark;
};

// Walks a tree of folders as the recursive walk does: a folder, then each
// of its subfolders in name order with everything below it. Threads list the
// folders (test the exclusion, list, mark the files) ahead of the walker, the
// earliest in the walk first and at most a window ahead, so memory stays
// bounded; Next hands them over in the walk's order whatever the threads did
// first, and lists a folder itself rather than wait for it to be started.
// Exclude and Mark run on those threads: they must be safe to call from
// several threads at once. Destroying the walk, also halfway, stops the
// threads and waits for them.
class FolderLookahead {
public:
    FolderLookahead(const std::string &start, const std::string &relative, FolderLookaheadOptions options);
    ~FolderLookahead();
    FolderLookahead(const FolderLookahead &) = delete;
    FolderLookahead &operator=(const FolderLookahead &) = delete;

    // The next folder of the walk; nullptr after the last. Rethrows what a
    // listing threw other than the listing's own failure (which is Error).
    std::unique_ptr<LookaheadFolder> Next();

private:
    struct Node;
    struct EarlierInWalk {
        bool operator()(const Node *a, const Node *b) const;
    };
    // The subfolders of a folder the walker has taken, the next one at next.
    struct Level {
        std::vector<std::unique_ptr<Node>> folders;
        std::size_t next = 0;
    };

    std::unique_ptr<Node> nextNode();
    // Makes node's folder ready for the walker, listing it here when no
    // thread has started on it.
    void await(Node &node);
    void list(Node &node) const;
    // Under the lock: node is listed; its subfolders become work.
    void listed(Node &node);
    // With the first subfolders: a walk of one folder needs no threads.
    void startThreads();
    void listAhead();
    // How many folders listers take ahead of the walker.
    std::size_t window() const;
    bool roomAhead() const;

    const FolderLookaheadOptions options_;
    const unsigned threadCount_;
    std::unique_ptr<Node> start_;
    std::vector<Level> levels_;

    std::mutex mutex_;
    std::condition_variable work_;   // listers: a folder to list, room in the window, or stop
    std::condition_variable ready_;  // walker: a folder was listed
    std::set<Node *, EarlierInWalk> waiting_;
    // Folders listers took that the walker has not, and their entries:
    // raised under the lock, lowered by the walker without it.
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> heldEntries_{0};
    // Listers wait for room in the window.
    std::atomic<bool> windowFull_{false};
    std::atomic<bool> stop_{false};
    bool threadsStarted_ = false;
    std::vector<std::thread> threads_;
};

// The threads a walk lists with besides the walker: the machine's, at most
// 4, unless set; 0 lists on the walker's thread alone.
unsigned ListingThreads();
// Sets ListingThreads for the whole process (tests compare counts); a
// negative number goes back to the machine's.
void SetListingThreads(int threads);

} // namespace qv
