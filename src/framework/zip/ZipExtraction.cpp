#include "framework/zip/ZipExtraction.h"

#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipFile.h"
#include "framework/zip/ZipWorkers.h"
#include "platform/FileTimes.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <set>

namespace qv {

namespace {

// How many files are placed (and replacing ones flushed) together at most.
constexpr size_t BatchSize = 128;
// Open folders kept for the entries to come; more are opened again.
constexpr size_t KeptFolders = 64;
// Of the external attributes only the DOS bits that a file can carry here.
constexpr int TakenAttributes = 0x27;

// The entry's path below an extraction folder: "/"-separated components
// without empty or "." ones. An absolute name, one that climbs with "..", or
// one holding a zero byte could reach outside that folder and is refused.
std::vector<std::string> SafeComponents(const TZipEntry &entry)
{
    const std::string &name = entry.Name;
    if (name.starts_with('/') || name.find('\0') != std::string::npos)
        throw EZipFileError("\"" + name + "\" has an unsafe name; it is not extracted.");
    std::vector<std::string> components;
    for (std::string &part : PathComponents(name)) {
        if (part == "..")
            throw EZipFileError("\"" + name + "\" has an unsafe name; it is not extracted.");
        if (part != ".")
            components.push_back(std::move(part));
    }
    return components;
}

// The moment of a packed DOS date and time in local time; nothing when it is no date.
std::optional<std::time_t> DosTime(uint32_t packed)
{
    std::optional<std::tm> fields = UnpackDosDate(static_cast<int32_t>(packed));
    if (!fields)
        return std::nullopt;
    return std::mktime(&*fields);
}

} // namespace

// One entry written: its folder, and for a file the file still without its name.
struct TZipExtraction::Extracted {
    std::shared_ptr<const FolderHandle> folder;
    std::unique_ptr<NewFileInFolder> file;
    std::string path;
    bool replaces = false; // a file of that name was there when it was written
};

TZipExtraction::TZipExtraction(const TZipFile &zip, const std::string &folder, ZipWorkers &workers)
    : zip_(zip), root_(OpenFolder(folder)), workers_(workers),
      // An entry extracted keeps its file open until it is put in place.
      window_(std::min(std::max<size_t>(BatchSize, 4 * workers.Threads()), FilesForQueuedTasks()))
{
}

TZipExtraction::~TZipExtraction()
{
    // The tasks still running write into folders and files this object owns.
    for (Item &item : queue_)
        if (item.result.valid())
            item.result.wait();
}

std::shared_ptr<const FolderHandle> TZipExtraction::FolderOf(const std::vector<std::string> &components)
{
    {
        std::lock_guard lock(foldersMutex_);
        if (const auto found = folders_.find(components); found != folders_.end())
            return found->second;
    }
    auto folder = std::make_shared<const FolderHandle>(OpenFolderBelow(root_, components));
    std::lock_guard lock(foldersMutex_);
    if (folders_.size() >= KeptFolders)
        folders_.clear(); // the entries under way keep theirs open
    folders_.emplace(components, folder);
    return folder;
}

void TZipExtraction::Add(int index, bool keepFolderStructure)
{
    const TZipEntry &entry = zip_.Entry(index); // settles the archive here, not in the tasks
    auto extract = [this, &entry, index, keepFolderStructure] {
        std::vector<std::string> components = SafeComponents(entry);
        std::string fileName;
        if (!entry.IsFolder() && !components.empty()) {
            fileName = components.back();
            components.pop_back();
        }
        if (!keepFolderStructure)
            components.clear();
        auto done = std::make_shared<Extracted>();
        done->folder = FolderOf(components);
        const int attributes = static_cast<int>(entry.ExternalAttributes()) & TakenAttributes;
        const std::optional<std::time_t> time = DosTime(entry.DosDateTime());
        if (fileName.empty()) {
            done->path = done->folder->Path();
            if (time)
                SetModificationTime(done->folder->Fd(), done->path, *time);
            SetNewFileAttributes(done->folder->Fd(), done->path, attributes);
            return done;
        }
        done->file = std::make_unique<NewFileInFolder>(*done->folder, fileName);
        done->path = done->file->Path();
        zip_.ReadData(index, [&](std::string_view piece) { done->file->Write(piece); });
        if (time)
            SetModificationTime(done->file->Fd(), done->path, *time);
        SetNewFileAttributes(done->file->Fd(), done->path, attributes);
        done->replaces = done->file->TargetExists();
        if (done->replaces)
            done->file->StartFlush();
        return done;
    };
    queue_.push_back({workers_.Submit(std::move(extract)), nullptr, nullptr, false});
}

// Waits for the files at the front, flushes the ones that replace a file,
// names them all in order and then flushes the folders of the replaced ones;
// stops at the first that failed.
void TZipExtraction::PlaceBatch()
{
    std::vector<Item *> batch;
    for (size_t i = 0; i < queue_.size() && batch.size() < BatchSize; ++i) {
        Item &item = queue_[i];
        try {
            if (!item.done)
                item.done = item.result.get();
            if (item.done->replaces)
                item.done->file->Flush();
        } catch (...) {
            item.error = std::current_exception();
            break;
        }
        batch.push_back(&item);
    }
    std::map<std::string, int> replacedIn;
    for (Item *item : batch) {
        Extracted &done = *item->done;
        try {
            const bool placedNew = done.file && !done.replaces && done.file->CommitNew();
            if (done.file && !placedNew) {
                if (!done.replaces)
                    done.file->Flush(); // the name was taken only meanwhile
                done.file->CommitReplacing();
                replacedIn.emplace(done.folder->Path(), done.folder->Fd());
            }
        } catch (...) {
            item->error = std::current_exception();
            break;
        }
        item->placed = true;
    }
    for (const auto &[path, fd] : replacedIn)
        FlushFolder(fd);
}

std::string TZipExtraction::Next()
{
    if (queue_.empty())
        throw Exception("Nothing to extract.");
    if (!queue_.front().placed && !queue_.front().error)
        PlaceBatch();
    Item item = std::move(queue_.front());
    queue_.pop_front();
    if (item.error)
        std::rethrow_exception(item.error);
    return item.done->path;
}

std::string TZipFile::ExtractToFolder(int Index, const std::string &Folder, bool KeepFolderStructure) const
{
    ZipWorkers inCaller(1); // one entry: no threads to start
    TZipExtraction extraction(*this, Folder, inCaller);
    extraction.Add(Index, KeepFolderStructure);
    return extraction.Next();
}

} // namespace qv
