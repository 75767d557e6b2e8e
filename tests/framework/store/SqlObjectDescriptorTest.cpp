/*
 * Tests TSqlObjectDescriptor, which describes one table for list views. It builds the SELECT with
 * its ORDER BY and a WHERE from filter items, reads rows into TCachedItem values, deletes rows and
 * works out the next id, using stored procedures unless told otherwise. Each test gets a fresh
 * SQLite file built from Schema and an ITEMS descriptor with a price column and an ACTIVE extra
 * field. plain() switches off stored procedures and reference checks so the direct SQL paths run,
 * and stock() builds a descriptor with a two-field key. Filter values are bound as parameters
 * named by the condition's position, and an id joins its key values with '|'.
 */
#include "framework/store/SqlObjectDescriptor.h"

#include "SqlFixture.h"
#include "framework/store/SqlDialect.h"
#include "platform/Exception.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {

// ORDERS references item 1, so deleting it hits a foreign key. Item 7 has a NULL name, one STOCK
// row has a NULL CODE, and TAGS holds an id containing '|' to test single-key ids.
constexpr const char *Schema = R"sql(
CREATE TABLE ITEMS (ITEMS_ID INTEGER PRIMARY KEY, NAME TEXT, PRICE REAL, ACTIVE INTEGER);
CREATE TABLE ORDERS (ORDERS_ID INTEGER PRIMARY KEY, ITEMS_ID INTEGER REFERENCES ITEMS (ITEMS_ID));
CREATE TABLE STOCK (SHOP TEXT, CODE TEXT, QTY INTEGER, PRIMARY KEY (SHOP, CODE));
CREATE TABLE TAGS (TAGS_ID TEXT PRIMARY KEY);
INSERT INTO ITEMS VALUES (1, 'Apple', 1.5, 1), (2, 'pear', 0.5, 0), (3, 'Plum', 2.25, 1), (7, NULL, 3, 0);
INSERT INTO ORDERS VALUES (1, 1);
INSERT INTO STOCK VALUES ('A', 'x', 1), ('A', 'y', 2), ('B', 'x', 3), ('C', NULL, 4);
INSERT INTO TAGS VALUES ('a'), ('a|b');
)sql";

// "id:text,text" per row, rows joined by " ".
std::string shown(const std::vector<TCachedItem> &rows)
{
    std::string text;
    for (const TCachedItem &row : rows) {
        // Each row prints as id:texts, with any extras appended after '+'.
        text += (text.empty() ? "" : " ") + row.Id.Id + ":" + row.Texts.Join(",");
        if (!row.Extras.Empty())
            text += "+" + row.Extras.Join(",");
    }
    return text;
}

TFilterItem condition(const char *field, TFieldType type, int op, const char *value, bool active = true)
{
    // The field is passed as both names and the other arguments stay fixed, so conditions differ
    // only in activity, type, operator and value.
    return TFilterItem(active, value, 0, type, field, field, op, true);
}

class SqlObjectDescriptorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlfixture::execute(file, Schema);
        connection = std::make_unique<TSqlConnection>(file);
        // This descriptor is built with true and lists and deletes by ITEMS_ID without KeyFields
        // being added. The keyless one built with false later refuses to delete.
        items = std::make_unique<TSqlObjectDescriptor>(*connection, "ITEMS", true, nullptr, "Items", "Item");
        // The SELECT lists the key and NAME, then Fields, then ExtraFields, and this order fixes
        // the sort column numbers used below.
        items->Captions.Add("Price", 80);
        items->Fields.Add("PRICE", TFieldType::Float);
        items->ExtraFields.Add("ACTIVE", TFieldType::Boolean);
    }
    // Restores dialect 1, since a test here switches to 3.
    void TearDown() override { SetSqlDialect(1); }

    // A descriptor that does without stored procedures.
    TSqlObjectDescriptor &plain(TSqlObjectDescriptor &kind)
    {
        // With these left on, delete, next id and reference checks throw, because SQLite has no
        // stored procedures.
        kind.UseStoredProcs = false;
        kind.CheckReferences = false;
        return kind;
    }

    std::unique_ptr<TSqlObjectDescriptor> stock()
    {
        auto kind = std::make_unique<TSqlObjectDescriptor>(*connection, "STOCK", false, nullptr, "Stock", "Stock");
        // Two key fields make ids of the form SHOP|CODE.
        kind->KeyFields.Add("SHOP");
        kind->KeyFields.Add("CODE");
        kind->Captions.Add("Quantity", 60);
        kind->Fields.Add("QTY", TFieldType::Integer);
        plain(*kind);
        return kind;
    }

    qvtest::TempDir dir;
    std::filesystem::path file = dir / "shop.db";
    std::unique_ptr<TSqlConnection> connection;
    std::unique_ptr<TSqlObjectDescriptor> items;
};

} // namespace

TEST_F(SqlObjectDescriptorTest, SelectTextBySortColumnAndDialect)
{
    // The column list is the same in every case; only the ORDER BY changes with the sort column.
    const std::string list = "SELECT OBJECT_TABLE.ITEMS_ID ITEMS_ID, OBJECT_TABLE.NAME NAME, "
                             "OBJECT_TABLE.PRICE PRICE, OBJECT_TABLE.ACTIVE ACTIVE FROM ITEMS OBJECT_TABLE";
    const struct {
        int sortColumn;
        const char *order;
    } cases[] = {
        {2, " ORDER BY 2 ASC, 3"}, {-2, " ORDER BY 2 DESC, 3"}, {3, " ORDER BY 3 ASC, 2"},
        {-3, " ORDER BY 3 DESC, 2"}, {1, " ORDER BY 1 ASC, 2, 3"}, {-1, " ORDER BY 1 DESC, 2, 3"},
        {0, " ORDER BY 2, 3"},      {4, " ORDER BY 2, 3"},
    };
    // A positive n sorts by column n ascending and a negative n by column n descending, followed
    // by the other shown columns as tie-breakers (for 1 both 2 and 3). Columns 0 and 4 are not
    // sortable and fall back to ORDER BY 2, 3.
    for (const auto &c : cases)
        EXPECT_EQ(items->GetSelectSQL(c.sortColumn, {}), list + c.order) << c.sortColumn;

    const TFilterItems filter = {condition("NAME", TFieldType::String, TFilterItem::Contains, "pl"),
                                 condition("PRICE", TFieldType::Float, TFilterItem::LessOrEqual, "9", false),
                                 condition("PRICE", TFieldType::Float, TFilterItem::GreaterOrEqual, "1")};
    // The inactive PRICE condition is left out, but the next one keeps its own position and binds
    // as :2, not :1. Contains compares the UPPER of both sides with LIKE.
    EXPECT_EQ(items->GetFilterWhere(filter), "UPPER(NAME) LIKE UPPER(:0) AND PRICE >= :2");
    // Under dialect 3 only the aliases change; WHERE and ORDER BY stay as they were.
    SetSqlDialect(3);
    EXPECT_EQ(items->GetSelectSQL(-3, filter),
              "SELECT OBJECT_TABLE.ITEMS_ID AS ITEMS_ID, OBJECT_TABLE.NAME AS NAME, OBJECT_TABLE.PRICE AS PRICE, "
              "OBJECT_TABLE.ACTIVE AS ACTIVE FROM ITEMS OBJECT_TABLE "
              "WHERE UPPER(NAME) LIKE UPPER(:0) AND PRICE >= :2 ORDER BY 3 DESC, 2");
}

TEST_F(SqlObjectDescriptorTest, ListsRowsInTheirOrder)
{
    // Texts hold the name and the price as XFloatToStr writes it. The Boolean extra ACTIVE shows
    // -1 for true and 0 for false.
    const std::string apple = "1:Apple," + XFloatToStr(1.5) + "+-1";
    const std::string pear = "2:pear," + XFloatToStr(0.5) + "+0";
    const std::string plum = "3:Plum," + XFloatToStr(2.25) + "+-1";
    const std::string unnamed = "7:," + XFloatToStr(3) + "+0";
    // SQLite orders texts by their bytes, NULL first.
    EXPECT_EQ(shown(items->ListViewRows(2, {})), unnamed + " " + apple + " " + plum + " " + pear);
    // -3 sorts by price descending, so item 7 at 3 comes first.
    EXPECT_EQ(shown(items->ListViewRows(-3, {})), unnamed + " " + plum + " " + apple + " " + pear);
    // -1 sorts by key descending: 7, 3, 2, 1.
    EXPECT_EQ(shown(items->ListViewRows(-1, {})), unnamed + " " + plum + " " + pear + " " + apple);
}

TEST_F(SqlObjectDescriptorTest, FiltersByBoundValues)
{
    const struct {
        TFilterItems filter;
        const char *ids;
    } cases[] = {
        {{condition("NAME", TFieldType::String, TFilterItem::Contains, "pL")}, "1 3"},
        {{condition("NAME", TFieldType::String, TFilterItem::Contains, "pL", false)}, "1 2 3 7"},
        {{condition("PRICE", TFieldType::Float, TFilterItem::GreaterOrEqual, "1.5")}, "1 3 7"},
        {{condition("PRICE", TFieldType::Float, TFilterItem::GreaterOrEqual, "1"),
          condition("PRICE", TFieldType::Float, TFilterItem::Less, "3")},
         "1 3"},
        {{condition("ITEMS_ID", TFieldType::Integer, TFilterItem::Greater, "2")}, "3 7"},
        {{condition("ITEMS_ID", TFieldType::Integer, TFilterItem::Equal, "3")}, "3"},
        {{condition("NAME", TFieldType::String, TFilterItem::Equal, "")}, "7"},
        // A value that is not of the field's type matches nothing.
        {{condition("PRICE", TFieldType::Float, TFilterItem::LessOrEqual, "cheap")}, ""},
        // Values are bound, never written into the statement.
        {{condition("NAME", TFieldType::String, TFilterItem::Equal, "x' OR '1'='1")}, ""},
        {{condition("NAME", TFieldType::String, TFilterItem::Contains, "') OR 1=1 --")}, ""},
    };
    // Contains ignores letter case, so "pL" finds Apple and Plum, and an inactive condition
    // filters nothing. An empty Equal value matches only item 7.
    for (const auto &c : cases) {
        std::string ids;
        // Rows arrive in descending id order and each id goes in front, so ids read in ascending
        // order.
        for (const TCachedItem &row : items->ListViewRows(-1, c.filter))
            ids = row.Id.Id + (ids.empty() ? "" : " ") + ids;
        EXPECT_EQ(ids, c.ids) << items->GetFilterWhere(c.filter) << " with '" << c.filter[0].Value << "'";
    }
}

TEST_F(SqlObjectDescriptorTest, StoredProceduresAreRefusedNotPretended)
{
    const struct {
        const char *what;
        std::function<void()> call;
        const char *named;
    } cases[] = {
        {"delete", [&] { items->DeleteObject("2"); }, "UseStoredProcs (PR_ITEMS_DELETE)"},
        {"next id", [&] { items->GetNextId(); }, "UseStoredProcs (PR_NEXT_ID)"},
        {"references", [&] { items->GetReferencing("2"); }, "CheckReferences (PR_ITEMS_USED)"},
    };
    for (const auto &c : cases) {
        // Each message must name both the switch to turn off and the procedure that would have
        // been called.
        const std::string message = sqlfixture::errorOf(c.call);
        EXPECT_NE(message.find("no stored procedures"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
    }
    // The reference check comes first, so the user is told before being asked.
    qvtest::ScriptedPrompts prompts;
    EXPECT_THROW(items->DeleteWithConfirmation(prompts, "2"), Exception);
    // All four rows remain, so the throw came before anything was deleted.
    EXPECT_EQ(sqlfixture::rows(file, "SELECT ITEMS_ID FROM ITEMS"), "1;2;3;7");

    items->CheckReferences = false;
    // With the check off, GetReferencing returns empty text instead of throwing.
    EXPECT_EQ(items->GetReferencing("2"), "");
}

TEST_F(SqlObjectDescriptorTest, DeletesTheRowOfItsKey)
{
    plain(*items);
    qvtest::ScriptedPrompts prompts;
    // The scripted prompts answer Yes to exactly this confirmation.
    prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected items?", ModalYes);
    // Ids are separated by CRLF, and the deleted ids come back in the same form.
    EXPECT_EQ(items->DeleteWithConfirmation(prompts, "2\r\n3"), "2\r\n3");
    // An empty id deletes nothing and returns empty text.
    EXPECT_EQ(items->DeleteObject(""), "");
    EXPECT_EQ(sqlfixture::rows(file, "SELECT ITEMS_ID FROM ITEMS"), "1;7");

    // The database's foreign keys keep a referenced row.
    const std::string message = sqlfixture::errorOf([&] { items->DeleteObject("1"); });
    EXPECT_NE(message.find("FOREIGN KEY"), std::string::npos) << message;
    // The failed delete leaves item 1 in place.
    EXPECT_EQ(sqlfixture::rows(file, "SELECT ITEMS_ID FROM ITEMS"), "1;7");
}

TEST_F(SqlObjectDescriptorTest, DeletesByEveryKeyField)
{
    auto kind = stock();
    // C's NULL code shows as an empty part after the '|'.
    EXPECT_EQ(shown(kind->ListViewRows(1, {})), "A|x:1 A|y:2 B|x:3 C|:4");
    EXPECT_EQ(kind->DeleteObject("A|y"), "A|y");
    // An empty key value names the row whose key field is NULL.
    EXPECT_EQ(kind->DeleteObject("C|"), "C|");
    // Too few or too many parts for two key fields is an error, and the row check below shows
    // neither call deleted anything.
    for (const char *id : {"A", "A|x|z"})
        EXPECT_NE(sqlfixture::errorOf([&] { kind->DeleteObject(id); }).find("does not fit the key fields"), std::string::npos)
            << id;
    EXPECT_EQ(sqlfixture::rows(file, "SELECT SHOP, CODE FROM STOCK ORDER BY 1, 2"), "A,x;B,x");
}

TEST_F(SqlObjectDescriptorTest, OneKeyFieldTakesTheWholeId)
{
    TSqlObjectDescriptor tags(*connection, "TAGS", false, nullptr, "Tags", "Tag");
    tags.KeyFields.Add("TAGS_ID");
    plain(tags);
    // With one key field the id is not split, so "a|b" matches the whole value and "a" survives.
    EXPECT_EQ(tags.DeleteObject("a|b"), "a|b");
    EXPECT_EQ(sqlfixture::rows(file, "SELECT TAGS_ID FROM TAGS"), "a");
}

TEST_F(SqlObjectDescriptorTest, WithoutKeyFieldsNothingIsDeleted)
{
    TSqlObjectDescriptor keyless(*connection, "ITEMS", false, nullptr, "Items", "Item");
    plain(keyless);
    // No key fields means nothing is deleted, not every row; the count stays 4.
    EXPECT_NE(sqlfixture::errorOf([&] { keyless.DeleteObject("2"); }).find("no key fields"), std::string::npos);
    EXPECT_EQ(sqlfixture::rows(file, "SELECT count(*) FROM ITEMS"), "4");
}

TEST_F(SqlObjectDescriptorTest, NextIdFollowsTheLargestKey)
{
    plain(*items);
    // The largest ITEMS_ID is 7, so the next is 8; an empty table starts at 1. ORDERS is emptied
    // first because it references ITEMS.
    EXPECT_EQ(items->GetNextId(), "8");
    sqlfixture::execute(file, "DELETE FROM ORDERS; DELETE FROM ITEMS;");
    EXPECT_EQ(items->GetNextId(), "1");
    // A two-field key cannot yield a next id.
    EXPECT_NE(sqlfixture::errorOf([&] { stock()->GetNextId(); }).find("exactly one key field"), std::string::npos);
}
