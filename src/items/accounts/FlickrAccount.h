#pragma once

#include "items/accounts/AccountKind.h"

namespace qv {

// The Flickr accounts (Name, Username, Password), stored under
// SOFTWARE\Tarnovell\Quorvix\Flickr accounts. No source or action uses them
// yet; they are kept and listed like the other kinds.
class TFlickrAccount : public TAccountKind {
public:
    static constexpr const char *CollectionKey = "SOFTWARE\\Tarnovell\\Quorvix\\Flickr accounts";

    explicit TFlickrAccount(const TFormClass *editFormClass = nullptr);
};

} // namespace qv
