/*
 * Checks the registry that maps an item kind and type number to its editor. A registered editor is
 * called with the values, and its changes are kept. A known type without an editor tells the user
 * and leaves the values alone. An unknown number opens nothing, and registering TSourceType(9)
 * throws.
 */
#include "support/gui/GuiHarness.h"

#include "engine/gui/ItemEditors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qv;
using qvtest::ScopedPrompts;

TEST(ItemEditors, AKindWithoutAnEditorSaysSoAndChangesNothing)
{
    TItemEditors editors;
    std::vector<int> opened;
    editors.AddAction(TActionType::Zip, [&opened](QWidget *, TStringList &values, int, int type, bool) {
        opened.push_back(type);
        values.SetValue("Path", "/out/a.zip");
        return true;
    });
    TStringList values{"Type=6"};
    EXPECT_TRUE(editors.Edit(TItemKind::Action, 6, nullptr, values, -1, false));
    EXPECT_EQ(opened, std::vector<int>{6});
    EXPECT_EQ(values.Values("Path"), "/out/a.zip");

    // Lookup is per kind: action type 6 has an editor, source type 6 does not.
    EXPECT_EQ(editors.Find(TItemKind::Source, 6), nullptr);
    {
        ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Information, "The editor of the unzip item is not available yet.", ModalOk);
        TStringList unzip{"Type=7"};
        EXPECT_FALSE(editors.Edit(TItemKind::Action, 7, nullptr, unzip, 0, false));
        EXPECT_EQ(unzip, TStringList{"Type=7"});
    }
    // A number no kind has opens nothing at all.
    EXPECT_FALSE(editors.Edit(TItemKind::Action, 99, nullptr, values, 0, false));
    EXPECT_THROW(editors.AddSource(TSourceType(9), {}), std::logic_error);
}
