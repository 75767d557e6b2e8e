#pragma once

#include "platform/StringList.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One file of a run: "Folder" (ending in "/"), "Name" and, when not empty,
// "Subfolder"; test runs add display and result values.
using TFileRecord = TStringList;

// The files of one run, in the order they were found. Removing a file empties
// its slot instead of closing the gap, so positions never change while actions
// walk the list; walkers skip empty slots. Records are only ever appended.
//
// A file is its Folder and Name, compared exactly (a.txt and A.txt are two
// files); a folder with or without its trailing "/" is the same folder. The
// list keeps an index on them, so the Folder and Name of a listed record must
// not be changed. One thread at a time.
class TFileList {
public:
    TFileList() = default;
    TFileList(const TFileList &) = delete;
    TFileList &operator=(const TFileList &) = delete;

    // Slots, emptied ones included.
    int Count() const { return static_cast<int>(slots_.size()); }
    // The record of a slot; nullptr for an emptied slot.
    TFileRecord *Records(int index) const
    {
        std::optional<TFileRecord> &slot = slots_.at(index);
        return slot ? &*slot : nullptr;
    }

    // The first listed record of the file; nullptr when none.
    TFileRecord *Find(std::string_view folder, std::string_view name) const;
    // The listed record of the file, or a new one appended with Folder, Name
    // and Subfolder (left out when empty). An existing record is not changed.
    TFileRecord &Add(const std::string &folder, const std::string &name, const std::string &subfolder);
    // Appends without looking for the file first; the list keeps the record's
    // content, not the object itself: use the reference returned.
    TFileRecord &Append(std::unique_ptr<TFileRecord> record);
    // Appends a copy of every record of other, in order.
    void AppendCopies(const TFileList &other);
    // Empties the slot of the first listed record of the file; false when none.
    bool Remove(std::string_view folder, std::string_view name);

private:
    // One occupied slot in the index: an open-addressed table of slot numbers
    // keyed by the hash of the file, its Folder and Name read back from the
    // record. A run lists up to hundreds of thousands of files, so the index
    // holds no strings and makes no allocation per file.
    struct IndexEntry {
        std::uint32_t hash = 0; // half the size of a full hash: more of the table stays in the cache
        int slot = -1;          // -1: a free entry
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    static std::uint32_t hashOf(std::string_view folder, std::string_view name);
    bool holds(const IndexEntry &entry, std::uint32_t hash, std::string_view folder, std::string_view name) const;
    // The index entry of the first listed record of the file; npos when none.
    std::size_t findEntry(std::uint32_t hash, std::string_view folder, std::string_view name) const;
    TFileRecord &appendRecord(TFileRecord &&record);
    TFileRecord &appendHashed(TFileRecord &&record, std::uint32_t hash);
    void insertEntry(IndexEntry entry);
    void eraseEntry(std::size_t at);

    // Records are held in place, not each on its own allocation; a deque never
    // moves them, so references stay valid while the list grows. Mutable as
    // pointers would be: a const list still hands out changeable records.
    mutable std::deque<std::optional<TFileRecord>> slots_;
    std::vector<IndexEntry> index_; // size a power of two, at most half used
    std::size_t indexed_ = 0;
};

} // namespace qv
