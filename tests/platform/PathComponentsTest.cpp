/*
 * Checks that PathComponents splits on slashes and drops the empty pieces that leading, trailing
 * or doubled slashes make, while dots and spaces stay as given.
 */
#include "platform/PathComponents.h"

#include <gtest/gtest.h>

namespace {

using qv::PathComponents;
using Names = std::vector<std::string>;

TEST(PathComponents, EmptyPiecesAddNothingAndDotsStayForTheCaller)
{
    const std::pair<std::string, Names> cases[] = {
        {"", {}},
        {"/", {}},
        {"//", {}},
        {"a", {"a"}},
        {"/a/b", {"a", "b"}},
        {"a/b/", {"a", "b"}},
        {"a//b", {"a", "b"}},
        {"/./../c", {".", "..", "c"}},
        {" a / b ", {" a ", " b "}},
    };
    for (const auto &[path, names] : cases)
        EXPECT_EQ(PathComponents(path), names) << path;
}

} // namespace
