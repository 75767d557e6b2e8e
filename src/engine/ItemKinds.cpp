/*
 * Keeps a table of item kinds keyed by list and type number, giving each one's log name and worker
 * maker; a type without a name is refused.
 */
#include "engine/ItemKinds.h"

#include <stdexcept>

namespace qv {

void TItemKinds::add(TItemKind kind, int type, TItemWorkerMaker maker)
{
    std::string name = ItemTypeName(kind, type);
    if (name.empty())
        throw std::logic_error("no item kind has type " + std::to_string(type));
    // Adding the same kind and type again replaces the earlier entry and its maker.
    entries_[{kind, type}] = TItemKindEntry{std::move(name), std::move(maker)};
}

const TItemKindEntry *TItemKinds::Find(TItemKind kind, int type) const
{
    const auto it = entries_.find({kind, type});
    return it == entries_.end() ? nullptr : &it->second;
}

} // namespace qv
