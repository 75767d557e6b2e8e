#pragma once

#include "platform/StringList.h"

#include <memory>
#include <string>

namespace qv {

// The id of one stored object as carried by combo-box items, list rows and
// list-view items.
class TId {
public:
    explicit TId(std::string id) : Id(std::move(id)) {}
    virtual ~TId() = default;

    std::string Id;
};

// True when both are empty (no id object and an empty text), or when the id
// object exists and its id equals text exactly.
bool SameId(const TId *id, std::string_view text);

// Equal counts and, line by line, equal texts (case-sensitive; objects ignored).
bool SameStrings(const TStringList &a, const TStringList &b);

// One row of an owner-data list view kept in memory: its id, its column texts
// (column 0 first) and its hidden extra values (in the descriptor's extra-field
// order).
class TCachedItem {
public:
    explicit TCachedItem(std::string id) : Id(std::move(id)) {}

    // Rows carry texts only, so a copy keeps the texts and drops any objects.
    std::unique_ptr<TCachedItem> Clone() const;
    bool SameAs(const TCachedItem &other) const;

    TId Id;
    TStringList Texts;
    TStringList Extras;
};

} // namespace qv
