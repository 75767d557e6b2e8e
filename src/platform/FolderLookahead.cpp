#include "platform/FolderLookahead.h"

#include "platform/FileError.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace qv {

namespace {

std::atomic<int> listingThreadsSet{-1};

// Folders listed ahead of the walker, per thread, and entries held in all:
// enough to keep the threads busy, little memory next to the file list.
constexpr std::size_t foldersAheadPerThread = 64;
constexpr std::size_t entriesAhead = 4 * 1024;

} // namespace

unsigned ListingThreads()
{
    if (const int set = listingThreadsSet.load(); set >= 0)
        return static_cast<unsigned>(set);
    // The walker adding files is the limit: it takes a third of the work of
    // a folder, so more than four threads only cost more wake-ups.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void SetListingThreads(int threads)
{
    listingThreadsSet = threads < 0 ? -1 : threads;
}

struct FolderLookahead::Node {
    enum class State { Waiting, Listing, Listed };

    // The child indexes from the start: ordered as the walk goes.
    std::vector<std::uint32_t> position;
    std::unique_ptr<LookaheadFolder> folder = std::make_unique<LookaheadFolder>();
    std::vector<std::unique_ptr<Node>> subfolders;
    // Changed under the lock; the walker reads it without.
    std::atomic<State> state = State::Waiting;
    // What the listing threw besides its own failure, for the walker.
    std::exception_ptr failure;
};

bool FolderLookahead::EarlierInWalk::operator()(const Node *a, const Node *b) const
{
    return a->position < b->position;
}

FolderLookahead::FolderLookahead(const std::string &start, const std::string &relative,
                                 FolderLookaheadOptions options)
    : options_(std::move(options)), threadCount_(options_.Recursive ? ListingThreads() : 0),
      start_(std::make_unique<Node>())
{
    LookaheadFolder &folder = *start_->folder;
    folder.Named = start;
    folder.Path = start.empty() || start.back() != '/' ? start + "/" : start;
    folder.Relative = relative;
}

FolderLookahead::~FolderLookahead()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

std::unique_ptr<LookaheadFolder> FolderLookahead::Next()
{
    std::unique_ptr<Node> node = nextNode();
    if (!node)
        return nullptr;
    await(*node);
    if (node->failure)
        std::rethrow_exception(node->failure);
    if (!node->subfolders.empty())
        levels_.push_back({std::move(node->subfolders), 0});
    return std::move(node->folder);
}

std::unique_ptr<FolderLookahead::Node> FolderLookahead::nextNode()
{
    if (start_)
        return std::move(start_);
    while (!levels_.empty() && levels_.back().next == levels_.back().folders.size())
        levels_.pop_back();
    if (levels_.empty())
        return nullptr;
    Level &level = levels_.back();
    return std::move(level.folders[level.next++]);
}

void FolderLookahead::await(Node &node)
{
    if (node.state.load(std::memory_order_acquire) == Node::State::Waiting) {
        std::unique_lock lock(mutex_);
        if (node.state.load(std::memory_order_relaxed) == Node::State::Waiting) {
            waiting_.erase(&node);
            node.state.store(Node::State::Listing, std::memory_order_relaxed);
            lock.unlock();
            list(node);
            lock.lock();
            listed(node);
            return;
        }
    }
    // A lister has it: the walker takes no lock unless it has to wait.
    if (node.state.load(std::memory_order_acquire) != Node::State::Listed) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return node.state.load(std::memory_order_acquire) == Node::State::Listed; });
    }
    const std::size_t held = --held_;
    const std::size_t heldEntries = heldEntries_ -= node.folder->Entries.size();
    // Listers that stopped at a full window wake when it is half empty, not
    // for every folder taken: a wake-up costs more than a small listing.
    if (windowFull_.load() && held <= window() / 2 && heldEntries <= entriesAhead / 2) {
        {
            const std::lock_guard lock(mutex_);
            windowFull_ = false;
        }
        work_.notify_all();
    }
}

void FolderLookahead::list(Node &node) const
{
    LookaheadFolder &folder = *node.folder;
    try {
        if (options_.Exclude && options_.Exclude(folder.Named)) {
            folder.Excluded = true;
            return;
        }
        try {
            folder.Entries = ListDirectory(folder.Path, options_.Fields);
        } catch (const FileError &e) {
            folder.Error = e.what();
        }
        if (options_.Mark) {
            folder.Marks.resize(folder.Entries.size());
            for (std::size_t i = 0; i < folder.Entries.size() && !stop_.load(std::memory_order_relaxed); ++i) {
                const DirEntry &entry = folder.Entries[i];
                try {
                    folder.Marks[i] = entry.IsFile() && options_.Mark(folder.Path, entry);
                } catch (...) {
                    folder.MarkErrorAt = i;
                    folder.MarkError = std::current_exception();
                    break;
                }
            }
        }
        if (!options_.Recursive)
            return;
        for (std::size_t i = 0; i < folder.Entries.size(); ++i) {
            const DirEntry &entry = folder.Entries[i];
            // A link to a folder is never followed: it could lead out of the tree or round in a loop.
            if (!entry.IsDirectory() || entry.IsLink)
                continue;
            auto sub = std::make_unique<Node>();
            sub->position = node.position;
            sub->position.push_back(static_cast<std::uint32_t>(i));
            sub->folder->Named = folder.Path + entry.Name;
            sub->folder->Path = sub->folder->Named + "/";
            sub->folder->Relative = folder.Relative.empty() ? entry.Name : folder.Relative + "/" + entry.Name;
            node.subfolders.push_back(std::move(sub));
        }
    } catch (...) {
        node.failure = std::current_exception();
        node.subfolders.clear(); // never walked: the walker stops at the failure
    }
}

void FolderLookahead::listed(Node &node)
{
    const bool hasSubfolders = !node.subfolders.empty();
    try {
        for (const std::unique_ptr<Node> &sub : node.subfolders)
            waiting_.insert(sub.get());
    } catch (const std::bad_alloc &) {
        // Listed ahead or not, the walker lists a subfolder when it comes to it.
    }
    // From here on the walker may take the node and free it.
    node.state.store(Node::State::Listed, std::memory_order_release);
    if (!hasSubfolders)
        return;
    if (!threadsStarted_)
        startThreads();
    if (roomAhead())
        work_.notify_all();
}

void FolderLookahead::startThreads()
{
    threadsStarted_ = true;
    try {
        for (unsigned i = 0; i < threadCount_; ++i)
            threads_.emplace_back([this] { listAhead(); });
    } catch (const std::system_error &) {
        // The system gives no more threads: the walk lists with those it has,
        // the walker's own at least.
    }
}

bool FolderLookahead::roomAhead() const
{
    return held_ < window() && heldEntries_ < entriesAhead;
}

std::size_t FolderLookahead::window() const
{
    return foldersAheadPerThread * threadCount_;
}

void FolderLookahead::listAhead()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!stop_ && (waiting_.empty() || !roomAhead())) {
            windowFull_ = windowFull_ || !waiting_.empty();
            work_.wait(lock);
        }
        if (stop_)
            return;
        Node &node = **waiting_.begin();
        waiting_.erase(waiting_.begin());
        node.state.store(Node::State::Listing, std::memory_order_relaxed);
        ++held_;
        lock.unlock();
        list(node);
        lock.lock();
        heldEntries_ += node.folder->Entries.size();
        listed(node);
        ready_.notify_one();
    }
}

} // namespace qv
