#include "engine/FileList.h"

#include "framework/StringUtils.h"

namespace qv {

std::string TFileList::key(std::string_view folder, std::string_view name)
{
    // A file name holds no NUL, so the key cannot be read two ways.
    return EnsureSuffix(folder, "/") + '\0' + std::string(name);
}

TFileRecord *TFileList::Find(std::string_view folder, std::string_view name) const
{
    const auto found = index_.find(key(folder, name));
    return found == index_.end() ? nullptr : slots_[found->second.front()].get();
}

TFileRecord &TFileList::Add(const std::string &folder, const std::string &name, const std::string &subfolder)
{
    if (TFileRecord *listed = Find(folder, name))
        return *listed;
    auto record = std::make_unique<TFileRecord>();
    record->SetValue("Folder", folder);
    record->SetValue("Name", name);
    record->SetValue("Subfolder", subfolder);
    return Append(std::move(record));
}

TFileRecord &TFileList::Append(std::unique_ptr<TFileRecord> record)
{
    const int slot = Count();
    index_[key(record->Values("Folder"), record->Values("Name"))].push_back(slot);
    slots_.push_back(std::move(record));
    return *slots_.back();
}

void TFileList::AppendCopies(const TFileList &other)
{
    for (const auto &record : other.slots_)
        if (record)
            Append(std::make_unique<TFileRecord>(*record));
}

bool TFileList::Remove(std::string_view folder, std::string_view name)
{
    const auto found = index_.find(key(folder, name));
    if (found == index_.end())
        return false;
    std::vector<int> &listed = found->second;
    slots_[listed.front()].reset();
    listed.erase(listed.begin());
    if (listed.empty())
        index_.erase(found);
    return true;
}

} // namespace qv
