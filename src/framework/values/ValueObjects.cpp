/*
 * Compares and copies the parts of a cached list-view row by text alone. SameId and SameStrings
 * compare an id or a string list, and TCachedItem's Clone and SameAs use them to copy or compare a
 * whole row.
 */
#include "framework/values/ValueObjects.h"

namespace qv {

bool SameId(const TId *id, std::string_view text)
{
    // A missing id matches only the empty text, so SameId(nullptr, "") is true and SameId(nullptr,
    // "a") is false.
    if (!id)
        return text.empty();
    return id->Id == text;
}

bool SameStrings(const TStringList &a, const TStringList &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

namespace {

TStringList textsOnly(const TStringList &list)
{
    TStringList copy;
    for (int i = 0; i < list.Count(); ++i)
        copy.Add(list[i]);
    return copy;
}

} // namespace

std::unique_ptr<TCachedItem> TCachedItem::Clone() const
{
    auto copy = std::make_unique<TCachedItem>(Id.Id);
    copy->Texts = textsOnly(Texts);
    copy->Extras = textsOnly(Extras);
    return copy;
}

bool TCachedItem::SameAs(const TCachedItem &other) const
{
    if (this == &other)
        return true;
    return Id.Id == other.Id.Id && SameStrings(Texts, other.Texts) && SameStrings(Extras, other.Extras);
}

} // namespace qv
