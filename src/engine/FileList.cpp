#include "engine/FileList.h"

#include <algorithm>
#include <functional>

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

} // namespace

std::uint32_t TFileList::hashOf(std::string_view folder, std::string_view name)
{
    const std::hash<std::string_view> hash;
    const std::uint64_t h = hash(folderKey(folder)) * 0x9E3779B97F4A7C15ULL ^ hash(name);
    // The table takes the low bits: fold the high ones into them.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool TFileList::holds(const IndexEntry &entry, std::uint32_t hash, std::string_view folder,
                      std::string_view name) const
{
    if (entry.hash != hash)
        return false;
    const TFileRecord &record = *slots_[entry.slot];
    return valueIn(record, "Name") == name && folderKey(valueIn(record, "Folder")) == folderKey(folder);
}

std::size_t TFileList::findEntry(std::uint32_t hash, std::string_view folder, std::string_view name) const
{
    if (index_.empty())
        return npos;
    const std::size_t mask = index_.size() - 1;
    std::size_t found = npos;
    // A file appended more than once has an entry per slot; the lowest slot is the first listed.
    for (std::size_t at = hash & mask; index_[at].slot >= 0; at = (at + 1) & mask)
        if (holds(index_[at], hash, folder, name) && (found == npos || index_[at].slot < index_[found].slot))
            found = at;
    return found;
}

void TFileList::insertEntry(IndexEntry entry)
{
    if ((indexed_ + 1) * 2 > index_.size()) {
        std::vector<IndexEntry> old(std::max<std::size_t>(64, index_.size() * 2));
        old.swap(index_);
        indexed_ = 0;
        for (const IndexEntry &moved : old)
            if (moved.slot >= 0)
                insertEntry(moved);
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t at = entry.hash & mask;
    while (index_[at].slot >= 0)
        at = (at + 1) & mask;
    index_[at] = entry;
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

TFileRecord *TFileList::Find(std::string_view folder, std::string_view name) const
{
    const std::size_t at = findEntry(hashOf(folder, name), folder, name);
    return at == npos ? nullptr : &*slots_[index_[at].slot];
}

TFileRecord &TFileList::Add(const std::string &folder, const std::string &name, const std::string &subfolder)
{
    const std::uint32_t hash = hashOf(folder, name);
    if (const std::size_t at = findEntry(hash, folder, name); at != npos)
        return *slots_[index_[at].slot];
    TFileRecord record;
    record.Reserve(3);
    addValue(record, "Folder", folder);
    addValue(record, "Name", name);
    addValue(record, "Subfolder", subfolder);
    return appendHashed(std::move(record), hash);
}

TFileRecord &TFileList::Append(std::unique_ptr<TFileRecord> record)
{
    return appendRecord(std::move(*record));
}

TFileRecord &TFileList::appendRecord(TFileRecord &&record)
{
    const std::uint32_t hash = hashOf(valueIn(record, "Folder"), valueIn(record, "Name"));
    return appendHashed(std::move(record), hash);
}

TFileRecord &TFileList::appendHashed(TFileRecord &&record, std::uint32_t hash)
{
    slots_.emplace_back(std::move(record));
    insertEntry({hash, Count() - 1});
    return *slots_.back();
}

void TFileList::AppendCopies(const TFileList &other)
{
    for (const std::optional<TFileRecord> &record : other.slots_)
        if (record)
            appendRecord(TFileRecord(*record));
}

bool TFileList::Remove(std::string_view folder, std::string_view name)
{
    const std::size_t at = findEntry(hashOf(folder, name), folder, name);
    if (at == npos)
        return false;
    slots_[index_[at].slot].reset();
    eraseEntry(at);
    return true;
}

} // namespace qv
