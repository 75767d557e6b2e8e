#pragma once

#include "engine/ItemDisplayValues.h"
#include "engine/QuorvixObjectDescriptor.h"

#include <array>
#include <string>
#include <vector>

namespace qv {

// The 29 value names of a file filter, in the order in which filters are
// copied and edited. The unzip action keeps a second set with the prefix "ZIP_".
extern const std::array<const char *, 29> FilterValueNames;

// A job's sources or actions: rows of item values ("Name=Value" lines whose
// "Type" selects the kind) kept inside the job record's Sources or Actions
// value, so the kind has no collection of its own. Rows shown in the job
// editor carry display values ("_Path", "_Filename") that never reach the
// record.
class TJobItems : public TQuorvixObjectDescriptor {
public:
    TJobItems(std::string pluralNameKey, std::string singularNameKey, TItemAccounts accounts);

    // The nested-row text of the items, without their display values and
    // without empty values.
    std::string ListToString(const std::vector<TStringList> &rows) const override;

    // The row the item list shows for one item, its display values computed
    // from its values.
    TCachedItem ItemRow(TStringList values) const;
    // The item's values back from a shown row, without display values and
    // without the empty values a row keeps for its columns.
    TStringList ItemValues(const TCachedItem &row) const;

protected:
    // Sets the kind's display values in values.
    virtual void AddDisplayValues(TStringList &values) const = 0;

    TItemAccounts Accounts;
};

class TSources : public TJobItems {
public:
    explicit TSources(TItemAccounts accounts = {});

protected:
    void AddDisplayValues(TStringList &values) const override;
};

class TActions : public TJobItems {
public:
    explicit TActions(TItemAccounts accounts = {});

protected:
    void AddDisplayValues(TStringList &values) const override;
};

} // namespace qv
