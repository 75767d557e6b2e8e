/*
 * Maps each (kind, type) pair to the maker of its editor dialog. add rejects type numbers that
 * ItemTypeName does not know, and a second add for the same pair replaces the first. Edit opens
 * the registered editor.
 */
#include "engine/gui/ItemEditors.h"

#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"

#include <stdexcept>
#include <string>

namespace qv {

void TItemEditors::add(TItemKind kind, int type, TItemEditorMaker maker)
{
    if (ItemTypeName(kind, type).empty())
        throw std::logic_error("no item kind has type " + std::to_string(type));
    editors_[{kind, type}] = std::move(maker);
}

const TItemEditorMaker *TItemEditors::Find(TItemKind kind, int type) const
{
    const auto it = editors_.find({kind, type});
    return it == editors_.end() ? nullptr : &it->second;
}

bool TItemEditors::Edit(TItemKind kind, int type, QWidget *jobForm, TStringList &values, int index,
                        bool duplicate) const
{
    // The type is passed on as itemType, so one maker can serve several types.
    if (const TItemEditorMaker *editor = Find(kind, type))
        return (*editor)(jobForm, values, index, type, duplicate);
    const std::string name = ItemTypeName(kind, type);
    // A type that no kind has gets no box at all and just returns false.
    if (!name.empty())
        ShowMessageDialog(TranslateFmt("The editor of the %kind% item is not available yet.", {{"kind", name}}),
                          TMessageKind::Information, ButtonOk);
    return false;
}

} // namespace qv
