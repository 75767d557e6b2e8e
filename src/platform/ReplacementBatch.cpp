#include "platform/ReplacementBatch.h"

#include "platform/FileError.h"

#include <set>
#include <string>

namespace qv {

ReplacementBatch::~ReplacementBatch() = default;

void ReplacementBatch::Add(std::unique_ptr<FileReplacement> file, ReplaceRule rule, Completion done)
{
    if (!file && files_ == 0) {
        done(0);
        return;
    }
    if (file)
        ++files_;
    waiting_.push_back({std::move(file), rule, std::move(done)});
    if (files_ >= Capacity)
        Flush();
}

ScopedBatchEnd::~ScopedBatchEnd()
{
    // Often reached while an error unwinds: a second one would end the program.
    try {
        batch_.Abandon();
    } catch (...) {
    }
}

void ReplacementBatch::Abandon()
{
    std::vector<Waiting> batch;
    batch.swap(waiting_);
    files_ = 0;
    for (Waiting &entry : batch)
        if (!entry.file)
            entry.done(0);
}

void ReplacementBatch::Flush()
{
    std::vector<Waiting> batch;
    batch.swap(waiting_);
    files_ = 0;
    std::vector<int> errors(batch.size(), 0);
    const auto attempt = [&](size_t i, auto &&step) {
        if (!batch[i].file || errors[i] != 0)
            return;
        try {
            step(*batch[i].file);
        } catch (const FileError &e) {
            errors[i] = e.Code();
        }
    };
    // Every file durable before any is renamed over its target, so that no
    // rename can outlive the content it puts in place: each file's data is
    // written (all of them set going first, so the device takes them
    // together; one call per file spread over the work cost more), then one
    // flush of the last makes the file system commit its journal (the block
    // allocations and sizes of all of them) and flush the device's write
    // cache, which covers the data of all of them. A failed flush fails the
    // whole batch: every target keeps its old content.
    for (size_t i = 0; i < batch.size(); ++i)
        attempt(i, [](FileReplacement &file) { file.StartWriting(); });
    for (size_t i = 0; i < batch.size(); ++i)
        attempt(i, [](FileReplacement &file) { file.WaitWritten(); });
    FileReplacement *last = nullptr;
    for (size_t i = 0; i < batch.size(); ++i)
        if (batch[i].file && errors[i] == 0)
            last = batch[i].file.get();
    if (last) {
        try {
            last->Sync();
        } catch (const FileError &e) {
            for (size_t i = 0; i < batch.size(); ++i)
                if (batch[i].file && errors[i] == 0)
                    errors[i] = e.Code();
        }
    }
    std::set<std::string> folders;
    for (size_t i = 0; i < batch.size(); ++i)
        attempt(i, [&](FileReplacement &file) {
            file.Commit(batch[i].rule, FileReplacement::Durability::ByCaller);
            folders.insert(file.Folder());
        });
    for (const std::string &folder : folders)
        FlushFolder(folder);
    for (size_t i = 0; i < batch.size(); ++i)
        batch[i].done(errors[i]);
}

} // namespace qv
