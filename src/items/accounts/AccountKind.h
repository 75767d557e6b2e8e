#pragma once

#include "engine/QuorvixObjectDescriptor.h"

#include <string>

namespace qv {

// The base of the account kinds (e-mail, FTP, Flickr): one record per account
// under the kind's own key, shared by every job. An account's Name is unique
// within its kind, compared exactly (two names that differ only in letter case
// may coexist; IsUnique("Name", ...) tells). Items refer to an account by its
// key and, failing that, by its name.
class TAccountKind : public TQuorvixObjectDescriptor {
public:
    // unknownText: the message, followed by a blank and the item's reference,
    // for a reference that names no account ("Unknown e-mail account").
    TAccountKind(const TFormClass *editFormClass, std::string pluralNameKey, std::string singularNameKey,
                 std::string key, std::string unknownText);

    // "jobs" while a source or an action of a stored job refers to the account
    // by its key; deleting it is then refused.
    std::string GetReferencing(const std::string &id) override;

    // The Name of the account stored under key; empty when it does not load.
    std::string GetAccountName(const std::string &key);
    // The key an item's stored reference leads to: the reference itself when
    // an account with a name loads under it, else the key of the first
    // account (in key order) whose Name equals the reference exactly. Throws
    // qv::Exception with the unknown text when neither does.
    std::string ResolveKey(const std::string &reference);

protected:
    [[noreturn]] void ThrowUnknown(const std::string &reference) const;

private:
    std::string unknownText_;
};

} // namespace qv
