/*
 * Registers the Flickr account kind with its base: Name and Username as string fields captioned by
 * their own names, with Name also a combo field.
 */
#include "items/accounts/FlickrAccount.h"

namespace qv {

TFlickrAccount::TFlickrAccount(const TFormClass *editFormClass)
    : TAccountKind(editFormClass, "Flickr accounts", "Flickr account", CollectionKey, "Unknown flickr account")
{
    for (const char *field : {"Name", "Username"}) {
        Fields.Add(field, TFieldType::String);
        Captions.Add(field, 150);
    }
    ComboFields.Add("Name");
}

} // namespace qv
