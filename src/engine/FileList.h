#pragma once

#include "platform/StringList.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv {

// One file of a run: "Folder" (ending in "/"), "Name" and, when not empty,
// "Subfolder"; test runs add display and result values.
using TFileRecord = TStringList;

// The files of one run, in the order they were found. Removing a file empties
// its slot instead of closing the gap, so positions never change while actions
// walk the list; walkers skip empty slots. Files are only ever appended.
//
// A file is its Folder and Name, compared exactly (a.txt and A.txt are two
// files); a folder with or without its trailing "/" is the same folder. The
// list keeps an index on them, so the Folder, Name and Subfolder of a listed
// record must not be changed. One thread at a time.
//
// AddFile lists a file once whatever path reached its folder (another
// spelling, a symbolic link to the folder, a bind mount): it takes the
// folder as the list first spelled it. Hard links are two names, two files.
//
// A run lists up to millions of files, so a slot holds the file compactly:
// its folder and subfolder as numbers into one table of the distinct texts,
// its name in blocks of names. The full record (TFileRecord) is made only for
// a slot someone asks it of (Records, Find, Add), and then kept in place.
class TFileList {
public:
    TFileList() = default;
    TFileList(const TFileList &) = delete;
    TFileList &operator=(const TFileList &) = delete;

    // Slots, emptied ones included.
    int Count() const { return count_; }
    // False for an emptied slot. Every index outside 0..Count()-1 throws
    // std::out_of_range.
    bool Listed(int index) const { return slotAt(index).folder != emptied; }
    // The values of a listed slot, valid while the list lives.
    std::string_view Folder(int index) const { return texts_[slotAt(index).folder]; }
    std::string_view Name(int index) const { return {slotAt(index).name, slotAt(index).nameSize}; }
    std::string_view Subfolder(int index) const { return texts_[slotAt(index).subfolder]; }
    // The folder the file was found under (a scan's root folder), which an
    // action works down from; the file's own folder when none was given.
    std::string_view Root(int index) const
    {
        const Slot &slot = slotAt(index);
        return slot.root == noRoot ? texts_[slot.folder] : texts_[slot.root];
    }

    // The record of a slot; nullptr for an emptied slot.
    TFileRecord *Records(int index) const;
    // The first listed record of the file; nullptr when none.
    TFileRecord *Find(std::string_view folder, std::string_view name) const;
    // The slot of the first listed record of the file, or a new one appended
    // with Folder, Name and Subfolder (an empty one left out) and root (see
    // Root; "" for none). An existing record is not changed. A folder the
    // list knows by another path is taken as the list spells it.
    int AddFile(std::string_view folder, std::string_view name, std::string_view subfolder,
                std::string_view root = {});
    // AddFile and the record of its slot.
    TFileRecord &Add(std::string_view folder, std::string_view name, std::string_view subfolder,
                     std::string_view root = {});
    // Appends without looking for the file first; the list keeps the record's
    // content, not the object itself: use the reference returned.
    TFileRecord &Append(std::unique_ptr<TFileRecord> record);
    // Appends every listed file of other, in order, records and all; other is
    // left empty.
    void Append(TFileList &&other);
    // Empties the slot of the first listed record of the file; false when none.
    bool Remove(std::string_view folder, std::string_view name);

    // Folders a scan left out (an exclude mask): actions that tidy folders
    // up leave them, and all they hold, as they are. With or without the
    // trailing "/".
    void ExcludeFolder(std::string_view folder);
    bool Excluded(std::string_view folder) const;

private:
    static constexpr std::uint32_t emptied = UINT32_MAX;

    struct Slot {
        const char *name;        // in nameBlocks_
        std::uint32_t nameSize;
        std::uint32_t folder;    // index into texts_; emptied for an emptied slot
        std::uint32_t subfolder; // index into texts_
        std::uint32_t root;      // index into texts_; noRoot for none
    };
    static constexpr std::uint32_t noRoot = UINT32_MAX;
    // One occupied slot in the index: an open-addressed table of slot numbers
    // keyed by the hash of the file, its Folder and Name read back from the
    // slot. The index holds no strings and makes no allocation per file.
    struct IndexEntry {
        std::uint32_t hash = 0; // half the size of a full hash: more of the table stays in the cache
        int slot = -1;          // -1: a free entry
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Slots in blocks of this many: appending allocates once per block.
    static constexpr int slotBlockBits = 12;
    static constexpr int slotBlockSize = 1 << slotBlockBits;

    const Slot &slotAt(int index) const;
    Slot &slotAt(int index) { return const_cast<Slot &>(std::as_const(*this).slotAt(index)); }
    // Files come folder by folder: the hash of the last folder is kept.
    std::uint32_t hashOf(std::string_view folder, std::string_view name) const;
    static std::uint32_t nameHash(std::uint64_t folderHash, std::string_view name);
    bool holds(const IndexEntry &entry, std::uint32_t hash, std::string_view folder, std::string_view name) const;
    // The index entry of the first listed record of the file, npos when none;
    // free, when given, receives the free entry that ends the search, where a
    // new entry for hash goes.
    std::size_t findEntry(std::uint32_t hash, std::string_view folder, std::string_view name,
                          std::size_t *free = nullptr) const;
    // Appends a slot for the file, not yet indexed; returns its number.
    int appendSlot(std::string_view folder, std::string_view name, std::string_view subfolder,
                   std::string_view root);
    int pushSlot(const Slot &slot);
    // Room for one more entry at no more than half the table used; may move entries.
    void reserveEntry();
    void growIndex();
    // Puts entry at the first free place from its home on; counts nothing.
    void placeEntry(IndexEntry entry);
    // The id given last for one field (folder or subfolder) and its text.
    struct LastText {
        std::uint32_t id = emptied;
        std::string_view text; // in texts_
    };
    // The id of text; last is tried first and then set to it.
    std::uint32_t textId(std::string_view text, LastText &last);
    const char *storeName(std::string_view name);
    void insertEntry(IndexEntry entry);
    void eraseEntry(std::size_t at);
    // Back to an empty list, its memory freed.
    void reset();
    // The folder as the list spells it: the first spelling AddFile was given
    // of the same folder. A folder that cannot be looked at is its own text.
    std::string_view spellingOf(std::string_view folder);
    std::string_view spellNew(std::string_view folder);

    std::vector<std::unique_ptr<Slot[]>> slotBlocks_;
    int count_ = 0;
    std::vector<IndexEntry> index_; // size a power of two, at most half used
    std::size_t indexed_ = 0;
    // Folders and subfolders, each distinct text once; a deque never moves
    // them, so the map's keys stay valid.
    std::deque<std::string> texts_;
    std::unordered_map<std::string_view, std::uint32_t> textIds_;
    // Files come folder by folder: the last folder and subfolder are tried first.
    LastText lastFolder_, lastSubfolder_, lastRoot_;
    mutable std::string hashedFolder_; // without its trailing "/"
    mutable std::uint64_t hashedFolderHash_ = 0;
    // Names back to back in blocks that never move.
    std::vector<std::unique_ptr<char[]>> nameBlocks_;
    std::size_t blockFree_ = 0;
    char *blockEnd_ = nullptr;
    // Each folder text AddFile was given, with its spelling; the spelling of
    // each folder (device, inode). Files come folder by folder: the last
    // folder's answer is tried first.
    std::unordered_map<std::string, std::string> spellings_;
    std::map<std::pair<dev_t, ino_t>, std::string> folderSpellings_;
    bool spelledAny_ = false;
    std::string lastGiven_, lastSpelling_;
    std::uint64_t lastSpellingHash_ = 0; // of the last spelling, as hashOf hashes a folder
    // Full records of the slots they were asked for, made once and kept in
    // place. Mutable as pointers would be: a const list still hands out
    // changeable records.
    mutable std::unordered_map<int, std::unique_ptr<TFileRecord>> records_;
    std::unordered_set<std::string> excluded_; // without the trailing "/"
};

} // namespace qv
