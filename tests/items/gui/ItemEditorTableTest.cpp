/*
 * Checks that AddItemEditors registers an editor under TItemEditors::Find for each listed source
 * type and action type, keyed by item kind and type number. It also checks that the file source
 * gets no editor. The number of a failing type is streamed into the message.
 */
#include "support/gui/GuiHarness.h"

#include "items/gui/ItemEditorTable.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ItemEditorTable, HoldsTheEditorsOfThisLibrary)
{
    TItemEditors editors;
    AddItemEditors(editors);
    for (TSourceType type : {TSourceType::Folder, TSourceType::Mail, TSourceType::Ftp, TSourceType::Http})
        EXPECT_NE(editors.Find(TItemKind::Source, int(type)), nullptr) << int(type);
    for (TActionType type : {TActionType::Copy, TActionType::Move, TActionType::Rename, TActionType::Delete,
                             TActionType::Attributes, TActionType::Dates, TActionType::Zip, TActionType::Unzip,
                             TActionType::Command, TActionType::TextReplace, TActionType::Email, TActionType::Ftp,
                             TActionType::Encrypt, TActionType::Decrypt})
        EXPECT_NE(editors.Find(TItemKind::Action, int(type)), nullptr) << int(type);
    // The job editor picks a file source's files itself.
    EXPECT_EQ(editors.Find(TItemKind::Source, int(TSourceType::File)), nullptr);
}
