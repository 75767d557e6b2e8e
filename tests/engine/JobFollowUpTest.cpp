#include "engine/Job.h"

#include <gtest/gtest.h>

namespace {

using qv::TRunOutcome;
using qv::TStringList;

// Every follow-up switched on, each naming its own job.
TStringList allFollowUps()
{
    return {"ExecuteMajor=1", "ExecuteMajorJob=MAJORMAJORMAJORM", "ExecuteMinor=1",
            "ExecuteMinorJob=MINORMINORMINORM", "ExecuteOne=1",   "ExecuteOneJob=ONEONEONEONEONEO",
            "ExecuteNo=1",    "ExecuteNoJob=NONONONONONONONO"};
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
    for (const FollowUpCase &c : cases) {
        TStringList values = allFollowUps();
        if (c.switchedOff)
            values.SetValue(c.switchedOff, "0");
        EXPECT_EQ(qv::GetFollowUpJob(c.outcome, values), c.expected) << c.what;
    }
}

TEST(JobFollowUp, OnlyTheExactFlagOneCountsAndAMissingKeyGivesNone)
{
    const TRunOutcome noFiles;
    for (const char *flag : {"", "0", "-1", "true", " 1"})
        EXPECT_EQ(qv::GetFollowUpJob(noFiles, {std::string("ExecuteNo=") + flag, "ExecuteNoJob=NEXTNEXTNEXTNEXT"}),
                  "")
            << "flag '" << flag << "'";
    // Chosen but no job picked in the editor.
    EXPECT_EQ(qv::GetFollowUpJob(noFiles, {"ExecuteNo=1"}), "");
    // Value names are found in any letter case.
    EXPECT_EQ(qv::GetFollowUpJob(noFiles, {"executeno=1", "EXECUTENOJOB=NEXTNEXTNEXTNEXT"}), "NEXTNEXTNEXTNEXT");
}

TEST(JobTypeNames, LogNamesByTypeNumber)
{
    EXPECT_EQ(qv::GetSourceTypeName(0), "File");
    EXPECT_EQ(qv::GetSourceTypeName(2), "Mail");
    EXPECT_EQ(qv::GetSourceTypeName(4), "Http");
    EXPECT_EQ(qv::GetActionTypeName(0), "Copy");
    EXPECT_EQ(qv::GetActionTypeName(4), "Set attribute");
    EXPECT_EQ(qv::GetActionTypeName(10), "E-mail");
    EXPECT_EQ(qv::GetActionTypeName(13), "Decrypt");
    for (int unknown : {-1, 5, 1000})
        EXPECT_EQ(qv::GetSourceTypeName(unknown), "") << unknown;
    for (int unknown : {-1, 14, 1000})
        EXPECT_EQ(qv::GetActionTypeName(unknown), "") << unknown;
}

} // namespace
