/*
 * Checks how version texts are shortened and validated, that the program's own version text comes
 * from the build, and that Random stays within its bound and reaches every value.
 */
#include "framework/values/Random.h"
#include "framework/values/Version.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Version, TrailingZeroPartsAfterMinPartsAreLeftOut)
{
    struct Case {
        const char *version;
        int minParts;
        const char *expected;
    };
    const Case cases[] = {
        {"1.2.0.0", 2, "1.2"},     {"1.2.0.0", 3, "1.2.0"},   {"1.0.0.5", 2, "1.0.0.5"},
        {"0.0.0.0", 2, "0.0"},     {"1.0.3.0", 1, "1.0.3"},   {"1.0.0.0", 0, "1"},
        {"0.0.0.0", 0, ""},        {"2.10.0.0", 4, "2.10.0.0"}, {"1.2.3", 2, ""},
        {"1.2.3.4.5", 2, ""},      {"1.x.0.0", 2, ""},        {"", 2, ""},
        {"1.70000.0.0", 2, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qv::FormatVersionText(c.version, c.minParts), c.expected)
            << c.version << " with " << c.minParts;
}

TEST(Version, TheProgramVersionComesFromTheBuild)
{
    EXPECT_EQ(qv::GetProgramVersionText(4), qv::FormatVersionText(QUORVIX_VERSION, 4));
    // With the default number of parts the program's version text is never empty.
    EXPECT_FALSE(qv::GetProgramVersionText().empty());
}

TEST(Random, StaysInRangeAndReachesEveryValue)
{
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = qv::Random(26);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 26);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 26u);
    EXPECT_EQ(qv::Random(0), 0);
    // Zero or a negative bound gives 0 rather than failing.
    EXPECT_EQ(qv::Random(-5), 0);
}

} // namespace
