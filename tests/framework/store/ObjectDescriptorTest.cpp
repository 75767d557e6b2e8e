/*
 * Tests the base object descriptor's delete-with-confirmation flow and its row, column, filter and
 * combo helpers, using in-memory subclasses. DeleteWithConfirmation is driven by prompts scripted
 * with the expected messages and the button each one answers. The memory kind's DeleteObject and
 * GetReferencing overrides let the tests see which ids were removed and in what order. Rows adds
 * two key fields, three typed columns and one extra field, so the tests can check how values map
 * to ids, texts and extras and back.
 */
#include "framework/store/ObjectDescriptor.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <map>

using namespace qv;

namespace {

// A kind whose objects are kept in a map, with a table of who references whom.
class MemoryKind : public TObjectDescriptor {
public:
    // With an empty first argument and false, the base adds no column, field or key, as the bare
    // check further down shows. The last two arguments are the plural and singular names that
    // appear in the prompt messages.
    MemoryKind() : TObjectDescriptor("", false, nullptr, "accounts", "account") {}

    std::string DeleteObject(const std::string &id) override
    {
        // An unknown id returns empty and records nothing. A deleted id is returned and appended
        // to deletedOrder.
        if (!objects.erase(id))
            return {};
        deletedOrder.push_back(id);
        return id;
    }
    std::string GetReferencing(const std::string &id) override
    {
        // Gives the name of the referencing kind, or empty when nothing references the id.
        auto it = referencing.find(id);
        return it == referencing.end() ? std::string() : it->second;
    }

    // Every test starts with the three objects A, B and C.
    std::map<std::string, int> objects = {{"A", 0}, {"B", 0}, {"C", 0}};
    std::map<std::string, std::string> referencing;
    std::vector<std::string> deletedOrder;
};

using qv::TMessageKind;
using qvtest::ScriptedPrompts;

class DeleteWithConfirmationTest : public ::testing::Test {
protected:
    MemoryKind kind;
};

} // namespace

TEST_F(DeleteWithConfirmationTest, OneReferencedObjectIsOnlyReported)
{
    kind.referencing["A"] = "jobs";
    ScriptedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "The account cannot be deleted because there are jobs referencing it.");
    // A single referenced object gets only an error, with no confirmation question. Nothing is
    // deleted and the result is empty.
    EXPECT_EQ(kind.DeleteWithConfirmation(prompts, "A"), "");
    EXPECT_EQ(kind.objects.size(), 3u);
}

TEST_F(DeleteWithConfirmationTest, OneObjectIsDeletedOnlyOnYes)
{
    const std::string question = "Are you sure you want to delete the selected account?";
    // No and Cancel both keep the object; only Yes deletes it.
    for (int answer : {ModalNo, ModalCancel}) {
        ScriptedPrompts prompts;
        prompts.Expect(TMessageKind::Confirmation, question, answer);
        EXPECT_EQ(kind.DeleteWithConfirmation(prompts, "B"), "");
        EXPECT_EQ(kind.objects.count("B"), 1u);
    }
    ScriptedPrompts prompts;
    prompts.Expect(TMessageKind::Confirmation, question, ModalYes);
    EXPECT_EQ(kind.DeleteWithConfirmation(prompts, "B"), "B");
    ASSERT_EQ(prompts.shown.size(), 1u);
    // The one question shown offers Yes, No and Cancel.
    EXPECT_EQ(prompts.shown[0].buttons, ButtonYes | ButtonNo | ButtonCancel);
    EXPECT_EQ(kind.objects.count("B"), 0u);
}

TEST_F(DeleteWithConfirmationTest, SeveralObjectsWithOneReferencedDeleteTheOthersAndWarnOnce)
{
    kind.referencing["B"] = "jobs";
    ScriptedPrompts prompts;
    prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected accounts?", ModalYes)
        .Expect(TMessageKind::Warning, "Some of the accounts could not be deleted because there are jobs referencing it.");
    // Ids are joined by CRLF both in the argument and in the result. The referenced B is skipped,
    // A and C are deleted in the given order, and one warning follows the confirmation.
    EXPECT_EQ(kind.DeleteWithConfirmation(prompts, "A\r\nB\r\nC"), "A\r\nC");
    EXPECT_EQ(kind.deletedOrder, (std::vector<std::string>{"A", "C"}));
}

TEST_F(DeleteWithConfirmationTest, AllReferencedNamesEachKindOnceAndDeletesNothing)
{
    kind.referencing = {{"A", "jobs"}, {"B", "sources"}, {"C", "jobs"}};
    ScriptedPrompts prompts;
    // After the plural question is answered Yes, jobs references both A and C but is named only
    // once in the error, and no object is deleted.
    prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected accounts?", ModalYes)
        .Expect(TMessageKind::Error, "None of the accounts could be deleted because there are jobs, sources referencing it.");
    EXPECT_EQ(kind.DeleteWithConfirmation(prompts, "A\r\nB\r\nC"), "");
    EXPECT_EQ(kind.objects.size(), 3u);
}

TEST_F(DeleteWithConfirmationTest, SeveralObjectsAnsweredNoDeleteNothing)
{
    ScriptedPrompts prompts;
    prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected accounts?", ModalNo);
    // A No to the plural question deletes nothing.
    EXPECT_EQ(kind.DeleteWithConfirmation(prompts, "A\r\nB"), "");
    EXPECT_EQ(kind.objects.size(), 3u);
}

TEST(ObjectDescriptor, NameColumnConstructorAddsColumnFieldAndKey)
{
    MemoryKind bare;
    EXPECT_TRUE(bare.Captions.Empty());
    EXPECT_TRUE(bare.KeyFields.Empty());

    class Named : public TObjectDescriptor {
    public:
        // A table name with the flag true adds a Name column, a string NAME field and a key formed
        // from the table name plus _ID.
        Named() : TObjectDescriptor("USERS", true, nullptr, "users", "user") {}
        std::string DeleteObject(const std::string &) override { return {}; }
        std::string GetReferencing(const std::string &) override { return {}; }
    } named;
    EXPECT_EQ(named.Captions, TStringList({"Name"}));
    // The caption's attached object holds the column width.
    EXPECT_EQ(*named.Captions.ObjectAs<int>(0), 200);
    EXPECT_EQ(named.Fields, TStringList({"NAME"}));
    EXPECT_EQ(FieldTypeOf(named.Fields, 0), TFieldType::String);
    EXPECT_EQ(named.KeyFields, TStringList({"USERS_ID"}));
}

namespace {

// A job-like kind: two keys, three columns of which one is a number, an extra.
class Rows : public MemoryKind {
public:
    Rows()
    {
        // With two key fields, ids join the Folder and Name values with a bar.
        KeyFields = {"Folder", "Name"};
        Captions.Add("Name", 200);
        // A negative width marks a fixed column: SetupColumns later reports width 60 with Fixed
        // set.
        Captions.Add("Size", -60);
        Captions.Add("Modified", 120);
        Fields.Add("Name", TFieldType::String);
        Fields.Add("Size", TFieldType::Integer);
        Fields.Add("Modified", TFieldType::DateTime);
        // Folder is listed as an extra field, so its value lands in Extras and not in Texts.
        ExtraFields = {"Folder"};
    }
};

} // namespace

TEST(ObjectDescriptor, RowFromValuesAndBack)
{
    Rows kind;
    const TStringList values = {"Name=a.txt", "Folder=/in", "Modified=45000.5", "Other=x"};
    const TCachedItem row = kind.RowFromValues(values);
    EXPECT_EQ(row.Id.Id, "/in|a.txt");
    // Texts follow Fields in order. The absent Size gives an empty text, and Other, being in no
    // list, is dropped.
    EXPECT_EQ(row.Texts, TStringList({"a.txt", "", "45000.5"}));
    EXPECT_EQ(row.Extras, TStringList({"/in"}));
    // LoadListItem gives the key fields first, then each column field, then the extras, as
    // name=value lines, so Name and Folder each appear twice.
    EXPECT_EQ(kind.LoadListItem(row),
              TStringList({"Folder=/in", "Name=a.txt", "Name=a.txt", "Size=", "Modified=45000.5", "Folder=/in"}));

    // Empty key values keep their place in the id.
    EXPECT_EQ(kind.RowFromValues({"Name=b"}).Id.Id, "|b");
}

TEST(ObjectDescriptor, ColumnsAndFilterItemsFollowTheFieldTypes)
{
    Rows kind;
    const auto columns = kind.SetupColumns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1].Caption, "Size");
    EXPECT_EQ(columns[1].Width, 60);
    // Fixed comes from the negative width, while right alignment is set here only for the Integer
    // column.
    EXPECT_TRUE(columns[1].Fixed);
    EXPECT_FALSE(columns[0].Fixed);
    EXPECT_EQ((std::vector<bool>{columns[0].RightAligned, columns[1].RightAligned, columns[2].RightAligned}),
              (std::vector<bool>{false, true, false}));

    const TFilterItems items = kind.BuildFilterItems();
    std::vector<std::pair<std::string, int>> shape;
    for (const TFilterItem &item : items) {
        shape.emplace_back(item.FieldName, item.Operator);
        EXPECT_FALSE(item.Active);
        EXPECT_TRUE(item.Visible);
        EXPECT_EQ(item.Value, "");
        EXPECT_EQ(item.Caption, item.FieldName);
    }
    // The String field gets one Contains item. Integer and DateTime fields each get a
    // GreaterOrEqual and a LessOrEqual item, in field order.
    EXPECT_EQ(shape, (std::vector<std::pair<std::string, int>>{{"Name", TFilterItem::Contains},
                                                                {"Size", TFilterItem::GreaterOrEqual},
                                                                {"Size", TFilterItem::LessOrEqual},
                                                                {"Modified", TFilterItem::GreaterOrEqual},
                                                                {"Modified", TFilterItem::LessOrEqual}}));
    EXPECT_EQ(items[1].DataType, TFieldType::Integer);
}

TEST(ObjectDescriptor, FieldsForCombosAndTheNoneText)
{
    Rows kind;
    // Addresses are compared to show the very list is returned. With ComboFields empty, combo
    // boxes use Fields; once it is set, combo boxes use ComboFields while list views keep Fields.
    EXPECT_EQ(&kind.GetFields(TListControl::ComboBox), &kind.Fields);
    kind.ComboFields = {"Name"};
    EXPECT_EQ(&kind.GetFields(TListControl::ComboBox), &kind.ComboFields);
    EXPECT_EQ(&kind.GetFields(TListControl::ListView), &kind.Fields);
    EXPECT_EQ(kind.GetNoneText(), "<none>");
}
