/*
 * Checks AddResultColumns and FieldTypeOf. AddResultColumns adds result columns to a field list
 * and a caption list, and each caption carries its column width. FieldTypeOf reports the type of a
 * column by its position in the field list.
 */
#include "engine/FileFilterFields.h"
#include "framework/store/ObjectDescriptor.h"
#include "framework/values/TypedValue.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

std::vector<std::string> lines(const TStringList &list)
{
    std::vector<std::string> result;
    for (int k = 0; k < list.Count(); ++k)
        result.push_back(list[k]);
    return result;
}

} // namespace

TEST(FileFilterFields, ResultColumnsFollowTheFlags)
{
    TStringList fields, captions;
    AddResultColumns(fields, captions, true, true, true);
    EXPECT_EQ(lines(fields), (std::vector<std::string>{"Folder", "Name", "Size", "Date", "Attributes"}));
    EXPECT_EQ(lines(captions), (std::vector<std::string>{"Folder", "Filename", "Size", "Date", "Attributes"}));
    std::vector<int> widths;
    for (int k = 0; k < captions.Count(); ++k)
        widths.push_back(*captions.ObjectAs<int>(k));
    EXPECT_EQ(widths, (std::vector<int>{160, 140, 80, 120, 190}));
    EXPECT_EQ(FieldTypeOf(fields, 2), TFieldType::Largeint) << "sizes beyond 2 GB";
    EXPECT_EQ(FieldTypeOf(fields, 3), TFieldType::DateTime);

    TStringList fewFields, fewCaptions{"Kept"};
    AddResultColumns(fewFields, fewCaptions, false, false, false);
    EXPECT_EQ(lines(fewFields), (std::vector<std::string>{"Name", "Size"}));
    // The caption already in the list stays in front, so the call adds to the lists rather than
    // replacing them.
    EXPECT_EQ(lines(fewCaptions), (std::vector<std::string>{"Kept", "Filename", "Size"})) << "appended";
}
