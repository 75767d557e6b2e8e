#include "engine/FileList.h"

#include "platform/FileIdentity.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qv {

namespace {

// The folder as the index compares it: one trailing "/" is left out, since a
// folder with or without it is the same folder.
std::string_view folderKey(std::string_view folder)
{
    return folder.empty() || folder.back() != '/' ? folder : folder.substr(0, folder.size() - 1);
}

// The value of the record's first line with that name, as Values gives it,
// without copying it.
std::string_view valueIn(const TFileRecord &record, std::string_view name)
{
    const int line = record.IndexOfName(name);
    if (line < 0)
        return {};
    const std::string_view text = record[line];
    return text.substr(text.find(TStringList::NameValueSeparator) + 1);
}

// Adds "name=value" to a record that has no line of that name yet; an empty
// value is not stored.
void addValue(TFileRecord &record, std::string_view name, std::string_view value)
{
    if (value.empty())
        return;
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append(1, TStringList::NameValueSeparator).append(value);
    record.Add(std::move(line));
}

// Names are stored in blocks of this size; a longer name gets a block of its own.
constexpr std::size_t nameBlockSize = 64 * 1024;

std::uint64_t read64(const char *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t read32(const char *bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The two halves of the full product, folded: every bit of either factor
// reaches every bit of the result.
std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// A hash of text that reads names (a dozen bytes, mostly) in two or three
// loads and two multiplications. Words read twice where they overlap cover
// every byte, and no byte past the text is read.
std::uint64_t hashText(std::string_view text, std::uint64_t seed)
{
    constexpr std::uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL;
    const char *p = text.data();
    std::size_t n = text.size();
    std::uint64_t a = 0, b = 0;
    if (n > 16) {
        for (; n > 16; p += 16, n -= 16)
            seed = mix(read64(p) ^ k1, read64(p + 8) ^ seed);
        a = read64(p + n - 16);
        b = read64(p + n - 8);
    } else if (n >= 4) {
        const std::size_t middle = (n >> 3) << 2; // 4 from 8 bytes on
        a = (read32(p) << 32) | read32(p + middle);
        b = (read32(p + n - 4) << 32) | read32(p + n - 4 - middle);
    } else if (n > 0) {
        a = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
            (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) | static_cast<unsigned char>(p[n - 1]);
    }
    return mix(k0 ^ text.size(), mix(a ^ k0, b ^ seed ^ k1));
}

} // namespace

const TFileList::Slot &TFileList::slotAt(int index) const
{
    if (index < 0 || index >= count_)
        throw std::out_of_range("TFileList: no slot " + std::to_string(index));
    return slotBlocks_[index >> slotBlockBits][index & (slotBlockSize - 1)];
}

// The steps of AddFile are inline: a scan adds every file it lists, and the
// calls alone cost it a sixth.
inline std::uint32_t TFileList::hashOf(std::string_view folder, std::string_view name) const
{
    if (const std::string_view key = folderKey(folder); key != hashedFolder_ || hashedFolder_.empty()) {
        hashedFolder_.assign(key);
        hashedFolderHash_ = hashText(key, 0);
    }
    return nameHash(hashedFolderHash_, name);
}

inline std::uint32_t TFileList::nameHash(std::uint64_t folderHash, std::string_view name)
{
    const std::uint64_t h = hashText(name, folderHash);
    // The table takes the low bits: fold the high ones into them.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

inline bool TFileList::holds(const IndexEntry &entry, std::uint32_t hash, std::string_view folder,
                             std::string_view name) const
{
    return entry.hash == hash && Name(entry.slot) == name && folderKey(Folder(entry.slot)) == folderKey(folder);
}

inline std::size_t TFileList::findEntry(std::uint32_t hash, std::string_view folder, std::string_view name,
                                        std::size_t *free) const
{
    if (index_.empty())
        return npos;
    const std::size_t mask = index_.size() - 1;
    std::size_t found = npos;
    std::size_t at = hash & mask;
    // A file appended more than once has an entry per slot; the lowest slot is the first listed.
    for (; index_[at].slot >= 0; at = (at + 1) & mask)
        if (holds(index_[at], hash, folder, name) && (found == npos || index_[at].slot < index_[found].slot))
            found = at;
    if (free)
        *free = at;
    return found;
}

inline void TFileList::reserveEntry()
{
    if ((indexed_ + 1) * 2 > index_.size())
        growIndex();
}

void TFileList::growIndex()
{
    std::vector<IndexEntry> old(std::max<std::size_t>(64, index_.size() * 2));
    old.swap(index_);
    for (const IndexEntry &moved : old)
        if (moved.slot >= 0)
            placeEntry(moved);
}

inline void TFileList::placeEntry(IndexEntry entry)
{
    const std::size_t mask = index_.size() - 1;
    std::size_t at = entry.hash & mask;
    while (index_[at].slot >= 0)
        at = (at + 1) & mask;
    index_[at] = entry;
}

void TFileList::insertEntry(IndexEntry entry)
{
    reserveEntry();
    placeEntry(entry);
    ++indexed_;
}

void TFileList::eraseEntry(std::size_t at)
{
    // Entries after the freed one move back into it when that keeps them
    // reachable from their home position, so no search stops short of them.
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask; index_[next].slot >= 0; next = (next + 1) & mask) {
        const std::size_t home = index_[next].hash & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            index_[hole] = index_[next];
            hole = next;
        }
    }
    index_[hole] = IndexEntry{};
    --indexed_;
}

inline std::uint32_t TFileList::textId(std::string_view text, LastText &last)
{
    if (last.id != emptied && last.text == text)
        return last.id;
    auto found = textIds_.find(text);
    if (found == textIds_.end()) {
        texts_.emplace_back(text);
        found = textIds_.emplace(texts_.back(), static_cast<std::uint32_t>(texts_.size() - 1)).first;
    }
    last = {found->second, found->first};
    return last.id;
}

inline const char *TFileList::storeName(std::string_view name)
{
    if (name.empty())
        return "";
    if (name.size() > blockFree_) {
        const std::size_t size = std::max(nameBlockSize, name.size());
        nameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        blockEnd_ = nameBlocks_.back().get();
        blockFree_ = size;
    }
    char *stored = blockEnd_;
    std::memcpy(stored, name.data(), name.size());
    blockEnd_ += name.size();
    blockFree_ -= name.size();
    return stored;
}

inline int TFileList::appendSlot(std::string_view folder, std::string_view name, std::string_view subfolder,
                                 std::string_view root)
{
    const std::uint32_t folderId = textId(folder, lastFolder_);
    const std::uint32_t subfolderId = textId(subfolder, lastSubfolder_);
    const std::uint32_t rootId = root.empty() ? noRoot : textId(root, lastRoot_);
    return pushSlot({storeName(name), static_cast<std::uint32_t>(name.size()), folderId, subfolderId, rootId});
}

inline int TFileList::pushSlot(const Slot &slot)
{
    if ((count_ & (slotBlockSize - 1)) == 0)
        slotBlocks_.push_back(std::make_unique_for_overwrite<Slot[]>(slotBlockSize));
    slotBlocks_.back()[count_ & (slotBlockSize - 1)] = slot;
    return count_++;
}

TFileRecord *TFileList::Records(int index) const
{
    if (!Listed(index))
        return nullptr;
    std::unique_ptr<TFileRecord> &record = records_[index];
    if (!record) {
        record = std::make_unique<TFileRecord>();
        record->Reserve(3);
        addValue(*record, "Folder", Folder(index));
        addValue(*record, "Name", Name(index));
        addValue(*record, "Subfolder", Subfolder(index));
    }
    return record.get();
}

TFileRecord *TFileList::Find(std::string_view folder, std::string_view name) const
{
    const std::size_t at = findEntry(hashOf(folder, name), folder, name);
    return at == npos ? nullptr : Records(index_[at].slot);
}

inline std::string_view TFileList::spellingOf(std::string_view folder)
{
    if (spelledAny_ && folder == lastGiven_) [[likely]]
        return lastSpelling_;
    return spellNew(folder);
}

std::string_view TFileList::spellNew(std::string_view folder)
{
    auto found = spellings_.find(std::string(folder));
    if (found == spellings_.end()) {
        std::string spelling(folder);
        if (const std::optional<FolderId> id = FolderIdOf(spelling))
            spelling = folderSpellings_.try_emplace({id->Device, id->Inode}, spelling).first->second;
        found = spellings_.emplace(folder, std::move(spelling)).first;
    }
    spelledAny_ = true;
    lastGiven_ = folder;
    lastSpelling_ = found->second;
    lastSpellingHash_ = hashText(folderKey(lastSpelling_), 0);
    return lastSpelling_;
}

int TFileList::AddFile(std::string_view givenFolder, std::string_view name, std::string_view subfolder,
                       std::string_view root)
{
    const std::string_view folder = spellingOf(givenFolder);
    // Grown first, so the free entry that ends the search is where the new entry goes.
    reserveEntry();
    const std::uint32_t hash = nameHash(lastSpellingHash_, name); // the folder compared once, by spellingOf
    std::size_t free = npos;
    if (const std::size_t at = findEntry(hash, folder, name, &free); at != npos)
        return index_[at].slot;
    const int slot = appendSlot(folder, name, subfolder, root);
    index_[free] = {hash, slot};
    ++indexed_;
    return slot;
}

TFileRecord &TFileList::Add(std::string_view folder, std::string_view name, std::string_view subfolder,
                            std::string_view root)
{
    return *Records(AddFile(folder, name, subfolder, root));
}

TFileRecord &TFileList::Append(std::unique_ptr<TFileRecord> record)
{
    const std::string_view folder = valueIn(*record, "Folder");
    const std::string_view name = valueIn(*record, "Name");
    const int slot = appendSlot(folder, name, valueIn(*record, "Subfolder"), {});
    insertEntry({hashOf(folder, name), slot});
    return *(records_[slot] = std::move(record));
}

void TFileList::Append(TFileList &&other)
{
    std::vector<IndexEntry>().swap(other.index_); // not needed for the walk below: freed first
    // The names stay where they are: their blocks change hands.
    std::move(other.nameBlocks_.begin(), other.nameBlocks_.end(), std::back_inserter(nameBlocks_));
    std::vector<std::uint32_t> ids(other.texts_.size(), emptied);
    const auto idOf = [&](std::uint32_t otherId) {
        if (otherId == noRoot)
            return noRoot;
        if (ids[otherId] == emptied)
            ids[otherId] = textId(other.texts_[otherId], lastFolder_);
        return ids[otherId];
    };
    for (int i = 0; i < other.Count(); ++i) {
        if (!other.Listed(i))
            continue;
        const Slot &slot = other.slotAt(i);
        pushSlot({slot.name, slot.nameSize, idOf(slot.folder), idOf(slot.subfolder), idOf(slot.root)});
        insertEntry({hashOf(other.Folder(i), other.Name(i)), Count() - 1});
        if (auto record = other.records_.find(i); record != other.records_.end())
            records_[Count() - 1] = std::move(record->second);
    }
    excluded_.merge(other.excluded_);
    other.reset();
}

void TFileList::reset()
{
    std::vector<std::unique_ptr<Slot[]>>().swap(slotBlocks_);
    count_ = 0;
    std::vector<IndexEntry>().swap(index_);
    indexed_ = 0;
    textIds_.clear();
    std::deque<std::string>().swap(texts_);
    lastFolder_ = lastSubfolder_ = lastRoot_ = LastText();
    std::string().swap(hashedFolder_);
    std::vector<std::unique_ptr<char[]>>().swap(nameBlocks_);
    blockFree_ = 0;
    blockEnd_ = nullptr;
    spellings_.clear();
    folderSpellings_.clear();
    spelledAny_ = false;
    records_.clear();
    excluded_.clear();
}

bool TFileList::Remove(std::string_view folder, std::string_view name)
{
    const std::size_t at = findEntry(hashOf(folder, name), folder, name);
    if (at == npos)
        return false;
    const int slot = index_[at].slot;
    slotAt(slot).folder = emptied;
    records_.erase(slot);
    eraseEntry(at);
    return true;
}

namespace {

std::string_view withoutTrailingSlash(std::string_view folder)
{
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

} // namespace

void TFileList::ExcludeFolder(std::string_view folder)
{
    excluded_.emplace(withoutTrailingSlash(folder));
}

bool TFileList::Excluded(std::string_view folder) const
{
    return !excluded_.empty() && excluded_.contains(std::string(withoutTrailingSlash(folder)));
}

} // namespace qv
