#include "engine/JobConstants.h"

#include <gtest/gtest.h>

using qv::TStringList;

namespace {

TStringList lines(std::initializer_list<const char *> texts)
{
    TStringList list;
    for (const char *text : texts)
        list.Add(text);
    return list;
}

} // namespace

TEST(JobConstants, EveryItemValueThatExpandsCounts)
{
    const std::vector<TStringList> sources = {
        lines({"Type=1", "Path=/in/%const_Inbox%/", "FilterFilenameEnabled=0", "FilterFilename=%const_Mask%"}),
    };
    const std::vector<TStringList> actions = {
        // The text action expands its replacement itself, the encrypt action its password.
        lines({"Type=9", "Path=%const_Find%", "PathReplace=%const_Replacement%"}),
        lines({"Type=12", "Password=%const_Secret%"}),
        // The command line is its Path; reserved names never need a default.
        lines({"Type=8", "Path=run %const_Date% %const_INBOX% %const_Target%"}),
        // Values no worker expands stay out.
        lines({"Type=10", "Account=%const_Account%", "Retry=%const_NotExpanded%"}),
    };
    EXPECT_EQ(qv::CollectJobConstantNames(sources, actions).Text(),
              lines({"Inbox", "Mask", "Find", "Replacement", "Secret", "Target", "Account"}).Text());
}

TEST(JobConstants, MissingNamesAreAddedEmptyAndNothingIsRemoved)
{
    TStringList defaults = lines({"zeta=1", "Unused=kept", "inbox=/var/in"});
    qv::AddMissingConstants(defaults, lines({"INBOX", "Alpha", "Zeta", "beta"}));
    EXPECT_EQ(defaults.Text(), lines({"Alpha=", "beta=", "inbox=/var/in", "Unused=kept", "zeta=1"}).Text());
}
