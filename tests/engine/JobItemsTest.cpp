#include "engine/JobItems.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

TEST(JobItems, ColumnsOfTheTwoLists)
{
    const TSources sources;
    const TActions actions;
    EXPECT_EQ(sources.Fields, (TStringList{"Type", "_Path", "_Filename"}));
    EXPECT_EQ(actions.Fields, (TStringList{"Type", "_Filename", "_Path"}));
    const auto captions = [](const TJobItems &items) {
        std::vector<std::pair<std::string, int>> result;
        for (const TColumnSetup &column : items.SetupColumns())
            result.emplace_back(column.Caption, column.Width);
        return result;
    };
    EXPECT_EQ(captions(sources),
              (std::vector<std::pair<std::string, int>>{{" ", 58}, {"Source", 200}, {"Filename", 155}}));
    EXPECT_EQ(captions(actions), (std::vector<std::pair<std::string, int>>{
                                     {" ", 85}, {"Folder and filename", 150}, {"Target", 180}}));
    EXPECT_EQ(sources.GetSingularName(), "Source");
    EXPECT_EQ(actions.GetPluralName(), "Actions");
}

TEST(JobItems, ExtraFieldsOrder)
{
    const TSources sources;
    const TActions actions;
    ASSERT_EQ(sources.ExtraFields.Count(), 27 + 29);
    EXPECT_EQ(sources.ExtraFields[0], "Path");
    EXPECT_EQ(sources.ExtraFields[26], "ExcludeFoldersRegex");
    EXPECT_EQ(sources.ExtraFields[27], "FilterFilenameEnabled");
    EXPECT_EQ(sources.ExtraFields[55], "FilterFileDateToHours");

    // The unzip action's entry filter follows each filter value by its own.
    ASSERT_EQ(actions.ExtraFields.Count(), 41 + 2 * 29);
    EXPECT_EQ(actions.ExtraFields[40], "ExitCodeError");
    EXPECT_EQ(actions.ExtraFields[41], "FilterFilenameEnabled");
    EXPECT_EQ(actions.ExtraFields[42], "ZIP_FilterFilenameEnabled");
    EXPECT_EQ(actions.ExtraFields[43], "FilterFilename");
    EXPECT_EQ(actions.ExtraFields[98], "ZIP_FilterFileDateToHours");
}

// Values outside the columns and extra fields would be lost when the editor
// takes an item back from its row, so every filter value must survive.
TEST(JobItems, EveryFilterValueSurvivesTheRow)
{
    TStringList source{"Type=1", "Path=/in", "ExcludeFolders=tmp"};
    TStringList action{"Type=7", "Path=/out", "ExitCodeError=1"};
    for (const char *name : FilterValueNames) {
        source.SetValue(name, std::string("s.") + name);
        action.SetValue(name, std::string("a.") + name);
        action.SetValue(std::string("ZIP_") + name, std::string("z.") + name);
    }
    const TSources sources;
    const TActions actions;
    const auto sorted = [](TStringList list) {
        list.Sort();
        return list;
    };
    EXPECT_EQ(sorted(sources.ItemValues(sources.ItemRow(source))), sorted(source));
    EXPECT_EQ(sorted(actions.ItemValues(actions.ItemRow(action))), sorted(action));
}

// A row read back from a list holds every column and extra field; the stored
// text keeps only the item's own values.
TEST(JobItems, StoredRowsHoldNeitherDisplayNorEmptyValues)
{
    const TSources sources;
    const TStringList item{"Type=1", "Path=/in/", "IncludeSubfolders=0"};
    const std::string text = sources.ListToString({sources.LoadListItem(sources.ItemRow(item))});
    std::vector<TStringList> rows;
    sources.StringToList(text, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(), item.Text());
}

} // namespace
