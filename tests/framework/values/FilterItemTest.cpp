#include "framework/values/FilterItem.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

TFilterItem item(int op, const std::string &value, TFieldType type = TFieldType::Integer, bool active = true)
{
    return TFilterItem(active, value, 0, type, "Field", "Field", op, true);
}

} // namespace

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
    for (const auto &c : cases)
        EXPECT_EQ(c.item.Matches(c.text), c.matches)
            << "operator " << c.item.Operator << " value '" << c.item.Value << "' text '" << c.text << "'";
}
