/*
 * Checks DescribeFileFilter and FilterSummaryCaption. DescribeFileFilter turns filter values held
 * as Name=Value lines into a readable summary, one part each for the name, size, attribute and
 * date tests. FilterSummaryCaption puts such a summary on one line. Each table row gives the
 * lines, the expected text and whether attribute and date parts are described. It also gives the
 * name prefix that selects which set of values is read.
 */
#include "engine/FileFilterSummary.h"
#include "framework/values/TypedValue.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// One table row; attributes and dates are described by default and the prefix is empty, so most
// rows give only their lines and the summary.
struct SummaryCase {
    SummaryCase(const char *what, TStringList values, std::string summary, bool useAttributes = true,
                bool useDate = true, std::string prefix = "")
        : what(what), values(std::move(values)), summary(std::move(summary)), useAttributes(useAttributes),
          useDate(useDate), prefix(std::move(prefix))
    {
    }
    const char *what;
    TStringList values;
    std::string summary;
    bool useAttributes;
    bool useDate;
    std::string prefix;
};

} // namespace

TEST(FileFilterSummary, PartsOfTheSummary)
{
    // The expected text for a fixed date comes from XDateTimeToStr at run time, so the rows hold
    // whatever the local date format is.
    const std::string fixed = XDateTimeToStr(45000.5);
    // Parts join with a comma and a carriage return, and two bounds of one part with " and ".
    // Attribute 1 prints its name, while 0 or a missing value prints non- before it, and -1 prints
    // nothing. Date type 1 is a fixed moment and type 2 is relative, with direction -1 for last
    // and 1 for next. Only an Enabled line turns a part on, as the first row shows.
    const SummaryCase cases[] = {
        {"nothing enabled says nothing", {"FilterFilename=*.txt", "FilterFileSizeFrom=10"}, ""},
        {"case-sensitive mask, lower size bound, archive set and hidden clear",
         {"FilterFilenameEnabled=1", "FilterFilename=*.txt", "FilterFilenameCaseSensitive=1",
          "FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=10", "FilterFileSizeFromUnit=1",
          "FilterFileAttributesEnabled=1", "FilterFileAttributeArchive=1", "FilterFileAttributeSystem=-1",
          "FilterFileAttributeHidden=0", "FilterFileAttributeReadonly=-1"},
         "*.txt as case sensitive,\r>=10KB,\rArchive and non-Hidden"},
        {"both flags of the mask", {"FilterFilenameEnabled=1", "FilterFilename=^a", "FilterFilenameCaseSensitive=1",
          "FilterFilenameRegex=1"}, "^a as case sensitive regular expression"},
        {"two size bounds; a unit beyond GB has no name",
         {"FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=1", "FilterFileSizeFromUnit=0",
          "FilterFileSizeToEnabled=1", "FilterFileSizeTo=3", "FilterFileSizeToUnit=7"},
         ">=1B and <=3"},
        {"a missing attribute wish reads as clear",
         {"FilterFileAttributesEnabled=1", "FilterFileAttributeArchive=-1", "FilterFileAttributeSystem=-1",
          "FilterFileAttributeHidden=-1"}, "non-Readonly"},
        {"relative lower bound into the past with empty hours",
         {"FilterFileDateFromEnabled=1", "FilterFileDateFromType=2", "FilterFileDateFromDirection=-1",
          "FilterFileDateFromDays=7"}, ">=last 7 days and 0 hours"},
        {"fixed lower bound and relative upper bound into the future",
         {"FilterFileDateFromEnabled=1", "FilterFileDateFromType=1", "FilterFileDateFromDate=45000",
          "FilterFileDateFromTime=0.5", "FilterFileDateToEnabled=1", "FilterFileDateToType=2",
          "FilterFileDateToDirection=1", "FilterFileDateToHours=5"},
         ">=" + fixed + " and <=next 0 days and 5 hours"},
        {"the upper fixed day is stored under ...Day",
         {"FilterFileDateToEnabled=1", "FilterFileDateToType=1", "FilterFileDateToDay=45000",
          "FilterFileDateToTime=0.5", "FilterFileDateToDate=1"}, "<=" + fixed},
        {"a fixed bound that is no number shows its text",
         {"FilterFileDateFromEnabled=1", "FilterFileDateFromType=1", "FilterFileDateFromDate=soon",
          "FilterFileDateFromTime=0.5"}, ">=soon 0.5"},
        {"a fixed bound beyond the calendar shows its text",
         {"FilterFileDateFromEnabled=1", "FilterFileDateFromType=1", "FilterFileDateFromDate=1e9"}, ">=1e9"},
        {"attributes and dates left out when the caller tests neither",
         {"FilterFilenameEnabled=1", "FilterFilename=a", "FilterFileAttributesEnabled=1",
          "FilterFileAttributeArchive=1", "FilterFileDateFromEnabled=1", "FilterFileDateFromType=2"},
         "a", false, false},
        {"the prefix selects the second filter",
         {"FilterFilenameEnabled=1", "FilterFilename=outer", "ZIP_FilterFilenameEnabled=1",
          "ZIP_FilterFilename=inner"}, "inner", true, true, "ZIP_"},
    };
    // The row's what text goes into the failure message so a failing row can be told apart.
    for (const SummaryCase &c : cases)
        EXPECT_EQ(DescribeFileFilter(c.values, c.useAttributes, c.useDate, c.prefix), c.summary) << c.what;
}

TEST(FileFilterSummary, CaptionHasEveryPartOnOneLine)
{
    // Each carriage return between parts becomes one space, and an empty summary stays empty.
    EXPECT_EQ(FilterSummaryCaption("*.txt as case sensitive,\r>=10KB,\rArchive and non-Hidden"),
              "*.txt as case sensitive, >=10KB, Archive and non-Hidden");
    EXPECT_EQ(FilterSummaryCaption(""), "");
}
