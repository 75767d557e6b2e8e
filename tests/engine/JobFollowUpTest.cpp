#include "engine/Job.h"

#include "framework/text/StringUtils.h"

#include <gtest/gtest.h>

namespace {

using qv::TJob;
using qv::TRunOutcome;
using qv::TStringList;

// A job's field list as a load gives it: names carrying their values.
TStringList fieldList(std::initializer_list<std::pair<const char *, const char *>> values)
{
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, qv::TString(value));
    return fields;
}

// Every follow-up switched on, each naming its own job.
TStringList allFollowUps()
{
    return fieldList({{"ExecuteMajor", "1"}, {"ExecuteMajorJob", "MAJORMAJORMAJORM"}, {"ExecuteMinor", "1"},
                      {"ExecuteMinorJob", "MINORMINORMINORM"}, {"ExecuteOne", "1"},
                      {"ExecuteOneJob", "ONEONEONEONEONEO"}, {"ExecuteNo", "1"},
                      {"ExecuteNoJob", "NONONONONONONONO"}});
}

struct FollowUpCase {
    const char *what;
    TRunOutcome outcome;
    const char *switchedOff; // flag set to "0" for this case, or nullptr
    const char *expected;
};

TEST(JobFollowUp, FirstHoldingOutcomeDecidesWithoutFallThrough)
{
    const FollowUpCase cases[] = {
        {"no files", {}, nullptr, "NONONONONONONONO"},
        {"files found", {false, false, false, true}, nullptr, "ONEONEONEONEONEO"},
        {"minor errors beat files found", {false, false, true, true}, nullptr, "MINORMINORMINORM"},
        {"major error beats everything", {false, true, true, true}, nullptr, "MAJORMAJORMAJORM"},
        {"aborted: none", {true, false, false, false}, nullptr, ""},
        {"aborted with a major error: none", {true, true, true, true}, nullptr, ""},
        {"major error, flag off: no fall-through", {false, true, true, true}, "ExecuteMajor", ""},
        {"minor errors, flag off", {false, false, true, true}, "ExecuteMinor", ""},
        {"files found, flag off", {false, false, false, true}, "ExecuteOne", ""},
        {"no files, flag off", {}, "ExecuteNo", ""},
        {"another flag off does not matter", {false, false, true, false}, "ExecuteMajor", "MINORMINORMINORM"},
    };
    TJob jobs;
    for (const FollowUpCase &c : cases) {
        TStringList fields = allFollowUps();
        if (c.switchedOff)
            jobs.SetField(c.switchedOff, "0", fields);
        EXPECT_EQ(jobs.GetFollowUpJob(c.outcome, fields), c.expected) << c.what;
    }
}

TEST(JobFollowUp, OnlyTheExactFlagOneCountsAndAMissingKeyGivesNone)
{
    TJob jobs;
    const TRunOutcome noFiles;
    for (const char *flag : {"", "0", "-1", "true", " 1"})
        EXPECT_EQ(jobs.GetFollowUpJob(noFiles, fieldList({{"ExecuteNo", flag}, {"ExecuteNoJob", "NEXTNEXTNEXTNEXT"}})),
                  "")
            << "flag '" << flag << "'";
    // Chosen but no job picked in the editor.
    EXPECT_EQ(jobs.GetFollowUpJob(noFiles, fieldList({{"ExecuteNo", "1"}})), "");
    // Value names are found in any letter case.
    EXPECT_EQ(jobs.GetFollowUpJob(noFiles, fieldList({{"executeno", "1"}, {"EXECUTENOJOB", "NEXTNEXTNEXTNEXT"}})),
              "NEXTNEXTNEXTNEXT");
}

TEST(JobTypeNames, LogNamesByTypeNumber)
{
    EXPECT_EQ(TJob::GetSourceTypeName(0), "File");
    EXPECT_EQ(TJob::GetSourceTypeName(2), "Mail");
    EXPECT_EQ(TJob::GetSourceTypeName(4), "Http");
    EXPECT_EQ(TJob::GetActionTypeName(0), "Copy");
    EXPECT_EQ(TJob::GetActionTypeName(4), "Set attribute");
    EXPECT_EQ(TJob::GetActionTypeName(10), "E-mail");
    EXPECT_EQ(TJob::GetActionTypeName(13), "Decrypt");
    for (int unknown : {-1, 5, 1000})
        EXPECT_EQ(TJob::GetSourceTypeName(unknown), "") << unknown;
    for (int unknown : {-1, 14, 1000})
        EXPECT_EQ(TJob::GetActionTypeName(unknown), "") << unknown;
}

} // namespace
