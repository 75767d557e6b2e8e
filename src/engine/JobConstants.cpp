#include "engine/JobConstants.h"

#include "engine/CustomConstants.h"

namespace qv {

namespace {

// Item values that are no expandable value but are expanded by the worker of
// their kind: the text action's replacement and the encrypt and decrypt
// actions' password.
constexpr const char *WorkerExpandedValueNames[] = {"PathReplace", "Password"};

bool hasName(const TStringList &lines, const std::string &name)
{
    for (int i = 0; i < lines.Count(); ++i)
        if (SameTextAscii(lines.Names(i), name))
            return true;
    return false;
}

} // namespace

void CollectItemConstantNames(const TStringList &itemValues, TStringList &names)
{
    CollectConstantNames(itemValues, nullptr, names, false, true);
    for (const char *name : WorkerExpandedValueNames)
        ExtractConstantNames(itemValues.Values(name), names, false);
}

TStringList CollectJobConstantNames(const std::vector<TStringList> &sources, const std::vector<TStringList> &actions)
{
    TStringList names;
    for (const auto *items : {&sources, &actions})
        for (const TStringList &values : *items)
            CollectItemConstantNames(values, names);
    return names;
}

void AddMissingConstants(TStringList &defaults, const TStringList &names)
{
    for (int i = 0; i < names.Count(); ++i)
        if (!hasName(defaults, names[i]))
            defaults.Add(names[i] + TStringList::NameValueSeparator);
    defaults.Sort();
}

} // namespace qv
