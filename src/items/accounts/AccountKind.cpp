#include "items/accounts/AccountKind.h"

#include "engine/Job.h"
#include "framework/text/Translation.h"
#include "platform/Exception.h"

namespace qv {

TAccountKind::TAccountKind(const TFormClass *editFormClass, std::string pluralNameKey, std::string singularNameKey,
                           std::string key, std::string unknownText)
    : TQuorvixObjectDescriptor(editFormClass, std::move(pluralNameKey), std::move(singularNameKey), std::move(key)),
      unknownText_(std::move(unknownText))
{
}

std::string TAccountKind::GetReferencing(const std::string &id)
{
    // An account used only by an action is as much in use as one a source
    // uses: deleting it would break that job's next run.
    TJob jobs;
    return jobs.UsesAccount(id) ? "jobs" : "";
}

std::string TAccountKind::GetAccountName(const std::string &key)
{
    TStringList fields;
    return LoadFields(fields, key) ? GetFieldValue("Name", fields) : std::string();
}

std::string TAccountKind::ResolveKey(const std::string &reference)
{
    // An item without an account must not pick up an account without a name.
    if (reference.empty())
        ThrowUnknown(reference);
    if (!GetAccountName(reference).empty())
        return reference;
    std::string key = FindIdByFieldValue("Name", reference, "");
    if (key.empty())
        ThrowUnknown(reference);
    return key;
}

void TAccountKind::ThrowUnknown(const std::string &reference) const
{
    throw Exception(Translate(unknownText_) + " " + reference);
}

} // namespace qv
