/*
 * Checks the value helpers that decide whether two ids or two string lists match, and that a
 * cached item's clone compares equal to its source until one of its strings changes.
 */
#include "framework/values/ValueObjects.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ValueObjects, SameIdIsExactAndTreatsNoIdAsEmpty)
{
    const TId a("A");
    const struct {
        const TId *id;
        const char *text;
        bool same;
    } cases[] = {{nullptr, "", true}, {nullptr, "A", false}, {&a, "A", true}, {&a, "a", false}, {&a, "", false}};
    for (const auto &c : cases)
        EXPECT_EQ(SameId(c.id, c.text), c.same) << (c.id ? c.id->Id : "none") << " vs " << c.text;
}

TEST(ValueObjects, SameStringsComparesCountAndCase)
{
    EXPECT_TRUE(SameStrings({}, {}));
    EXPECT_TRUE(SameStrings({"a", "b"}, {"a", "b"}));
    EXPECT_FALSE(SameStrings({"a", "b"}, {"a", "B"}));
    // The extra entry is empty, yet the count alone makes the lists differ.
    EXPECT_FALSE(SameStrings({"a"}, {"a", ""}));
}

TEST(ValueObjects, CloneIsSameAsTheOriginalUntilATextDiffers)
{
    TCachedItem row("ABCDEFGHIJKLMNOP");
    row.Texts.Add("Backup", std::string("an object rows do not carry"));
    row.Texts.Add("Daily");
    row.Extras.Add("/in");
    const auto copy = row.Clone();
    EXPECT_TRUE(row.SameAs(row));
    EXPECT_TRUE(copy->SameAs(row));
    // The copy lacks the object attached to "Backup" and still compares the same, so attached
    // objects play no part in SameAs.
    EXPECT_FALSE(copy->Texts.Objects(0).has_value());

    copy->Extras.SetStrings(0, "/IN");
    EXPECT_FALSE(copy->SameAs(row));
    TCachedItem otherId("abcdefghijklmnop");
    otherId.Texts = row.Texts;
    otherId.Extras = row.Extras;
    // Only the case of the id differs here, and that is enough.
    EXPECT_FALSE(otherId.SameAs(row));
}
