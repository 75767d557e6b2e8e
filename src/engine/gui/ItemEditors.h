#pragma once

#include "engine/ItemTypes.h"
#include "platform/StringList.h"

#include <functional>
#include <map>
#include <utility>

class QWidget;

namespace qv {

// Opens the editor dialog of one item kind over an item's values (see
// TJobItemForm::EditItem); true when the user confirmed and values changed.
using TItemEditorMaker =
    std::function<bool(QWidget *jobForm, TStringList &values, int index, int itemType, bool duplicate)>;

// The editors of the item kinds, keyed by the type numbers of the kinds table
// (ItemKinds.h). The table lives on the GUI side so that the core stays free
// of widgets; the items library fills it (AddItemEditors) and the job editor
// opens any kind's editor through it.
class TItemEditors {
public:
    void AddSource(TSourceType type, TItemEditorMaker maker) { add(TItemKind::Source, int(type), std::move(maker)); }
    void AddAction(TActionType type, TItemEditorMaker maker) { add(TItemKind::Action, int(type), std::move(maker)); }

    // The editor of type in a list of kind; nullptr when the kind has none.
    const TItemEditorMaker *Find(TItemKind kind, int type) const;

    // Edits the item in the editor of its kind. A kind without an editor
    // says so in an information box and changes nothing (false).
    bool Edit(TItemKind kind, int type, QWidget *jobForm, TStringList &values, int index, bool duplicate) const;

private:
    // A type number no kind has is a programming error: std::logic_error.
    void add(TItemKind kind, int type, TItemEditorMaker maker);

    std::map<std::pair<TItemKind, int>, TItemEditorMaker> editors_;
};

// The maker of the editor dialog class Form (a TJobItemForm).
template <typename Form> TItemEditorMaker EditorMaker()
{
    return [](QWidget *jobForm, TStringList &values, int index, int itemType, bool duplicate) {
        return Form::template EditItem<Form>(jobForm, values, index, itemType, duplicate);
    };
}

} // namespace qv
