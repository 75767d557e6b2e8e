/*
 * Checks that ListAddUnique creates the list on first use, refuses a pointer it already holds, and
 * keeps the order of insertion.
 */
#include "framework/values/ObjectLists.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

TEST(ObjectLists, ListAddUnique)
{
    int a = 1, b = 2;
    std::unique_ptr<std::vector<int *>> list;
    EXPECT_TRUE(ListAddUnique(list, &a));
    ASSERT_TRUE(list);
    EXPECT_FALSE(ListAddUnique(list, &a));
    EXPECT_TRUE(ListAddUnique(list, &b));
    EXPECT_EQ(*list, (std::vector<int *>{&a, &b}));
}

} // namespace
