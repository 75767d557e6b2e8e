/*
 * Table-driven tests of TFilterItem: one checks how Matches decides whether a text satisfies an
 * item's operator and value, the other checks the SQL condition GetSQL builds for the same kinds
 * of item. A local helper builds every item with the same field name, so cases differ only in
 * operator, value, field type and active flag.
 */
#include "framework/values/FilterItem.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Every item gets "Field" for both name arguments, which is why each expected SQL string reads
// "Field ...". Items are active unless a case passes false.
TFilterItem item(int op, const std::string &value, TFieldType type = TFieldType::Integer, bool active = true)
{
    return TFilterItem(active, value, 0, type, "Field", "Field", op, true);
}

} // namespace

// Contains ignores case, even for accented letters, and an empty Contains value matches any text.
// Numeric types compare as numbers, so "100" is greater than "10". An unknown operator (6) or an
// inactive item lets every text through.
TEST(FilterItem, MatchesByOperator)
{
    const struct {
        TFilterItem item;
        const char *text;
        bool matches;
    } cases[] = {
        {item(TFilterItem::Contains, "port", TFieldType::String), "Daily REPORT", true},
        {item(TFilterItem::Contains, "árvíz", TFieldType::String), "ÁRVÍZTŰRŐ", true},
        {item(TFilterItem::Contains, "x", TFieldType::String), "Daily", false},
        {item(TFilterItem::Contains, "", TFieldType::String), "anything", true},
        {item(TFilterItem::GreaterOrEqual, "10"), "10", true},
        {item(TFilterItem::GreaterOrEqual, "10"), "11", true},
        {item(TFilterItem::GreaterOrEqual, "10"), "9", false},
        {item(TFilterItem::LessOrEqual, "10"), "9", true},
        {item(TFilterItem::LessOrEqual, "10"), "11", false},
        {item(TFilterItem::Less, "10"), "10", false},
        {item(TFilterItem::Less, "10"), "9", true},
        {item(TFilterItem::Greater, "10"), "10", false},
        {item(TFilterItem::Greater, "10"), "100", true},
        {item(TFilterItem::Equal, "10"), "10", true},
        {item(TFilterItem::Equal, "10"), "11", false},
        {item(TFilterItem::Equal, "abc", TFieldType::String), "ABC", true},
        {item(6, "10"), "1", true},
        {item(TFilterItem::Equal, "10", TFieldType::Integer, false), "1", true},
        // Values that are no numbers never satisfy a numeric condition.
        {item(TFilterItem::GreaterOrEqual, "10"), "", false},
        {item(TFilterItem::GreaterOrEqual, "10"), "ten", false},
        {item(TFilterItem::Equal, "ten"), "10", false},
    };
    // The streamed operator, value and text identify the failing row, since the table has no
    // names.
    for (const auto &c : cases)
        EXPECT_EQ(c.item.Matches(c.text), c.matches)
            << "operator " << c.item.Operator << " value '" << c.item.Value << "' text '" << c.text << "'";
}

// Contains wraps both sides in UPPER to match the case-insensitive Matches. An empty value becomes
// IS NULL. An inactive item, an unknown operator or an empty first name argument yields no
// condition at all.
TEST(FilterItem, SqlConditionByOperator)
{
    const struct {
        TFilterItem item;
        const char *sql;
    } cases[] = {
        {item(TFilterItem::Contains, "port", TFieldType::String), "UPPER(Field) LIKE UPPER(:3)"},
        {item(TFilterItem::Equal, "10"), "Field = :3"},
        {item(TFilterItem::Less, "10"), "Field < :3"},
        {item(TFilterItem::Greater, "10"), "Field > :3"},
        {item(TFilterItem::LessOrEqual, "10"), "Field <= :3"},
        {item(TFilterItem::GreaterOrEqual, "10"), "Field >= :3"},
        {item(TFilterItem::Equal, ""), "Field IS NULL"},
        {item(TFilterItem::Contains, "", TFieldType::String), "Field IS NULL"},
        {item(TFilterItem::Equal, "10", TFieldType::Integer, false), ""},
        // Matches accepts every value for an unknown operator: no condition.
        {item(6, "10"), ""},
        {TFilterItem(true, "10", 0, TFieldType::Integer, "", "Field", TFilterItem::Equal, true), ""},
    };
    // GetSQL(3) makes the parameter appear as ":3" in every expected condition.
    for (const auto &c : cases)
        EXPECT_EQ(c.item.GetSQL(3), c.sql) << "operator " << c.item.Operator << " value '" << c.item.Value << "'";
}
