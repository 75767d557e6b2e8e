#include "engine/Job.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<const char *, 5> SourceTypeNames{"File", "Folder", "Mail", "Ftp", "Http"};
constexpr std::array<const char *, 14> ActionTypeNames{
    "Copy", "Move", "Rename", "Delete", "Set attribute", "Set date", "Zip",
    "Unzip", "Command", "Text", "E-mail", "Ftp", "Encrypt", "Decrypt"};

template <std::size_t N> std::string nameAt(const std::array<const char *, N> &names, int index)
{
    return index >= 0 && index < static_cast<int>(N) ? names[index] : "";
}

// The flag name of the deciding outcome; its job key is the flag name + "Job".
const char *followUpFlag(const TRunOutcome &outcome)
{
    if (outcome.MajorError)
        return "ExecuteMajor";
    if (outcome.MinorError)
        return "ExecuteMinor";
    if (outcome.SourcesFound)
        return "ExecuteOne";
    return "ExecuteNo";
}

} // namespace

std::string GetFollowUpJob(const TRunOutcome &outcome, const TStringList &values)
{
    if (outcome.Terminated)
        return {};
    const std::string flag = followUpFlag(outcome);
    if (values.Values(flag) != "1")
        return {};
    return values.Values(flag + "Job");
}

std::string GetSourceTypeName(int type)
{
    return nameAt(SourceTypeNames, type);
}

std::string GetActionTypeName(int type)
{
    return nameAt(ActionTypeNames, type);
}

} // namespace qv
