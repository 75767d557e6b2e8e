#pragma once

#include "framework/store/ObjectDescriptor.h"

#include <optional>
#include <string>
#include <vector>

namespace qv {

// One entry of a combo box of objects: its display text and the id it selects
// (none for the "no object" entry).
struct TComboEntry {
    std::string Text;
    std::optional<TId> Id;
};

// A descriptor whose objects live in the current user's registry, one sub-key
// of Key per object, each holding its record enciphered in "data1", "data2", ...
//
// A field list is a string list whose entries are field names, each carrying a
// TString with the value; names are found without regard to ASCII case, values
// compare exactly.
class TRegistryObjectDescriptor : public TObjectDescriptor {
public:
    TRegistryObjectDescriptor(const TFormClass *editFormClass, std::string pluralNameKey,
                              std::string singularNameKey, std::string key);

    std::string DeleteObject(const std::string &id) override;
    std::string GetReferencing(const std::string &id) override;
    std::string ListToString(const std::vector<TStringList> &rows) const override;
    void StringToList(std::string_view text, std::vector<TStringList> &rows) const override;

    // The rows a list view of the kind shows: every object that loads and
    // passes the filter, sorted by the sort column (a list extension's signed
    // column number: |sortColumn| - 2 is the column, negative means descending),
    // ties falling to column 0, 1, ...; each row carries its id and its column
    // texts.
    std::vector<TCachedItem> ListViewRows(int sortColumn, const TFilterItems &filter);
    // The entries of a combo box of the kind: the none text first (when there is
    // one), then, sorted, every object that loads and passes the filter shown as
    // its non-empty combo field values joined by a space.
    std::vector<TComboEntry> ComboBoxEntries(const TFilterItems &filter);

    virtual bool IsUnique(const std::string &fieldName, const std::string &value, const std::string &excludeId);
    // The first object (in key order) other than excludeId whose field equals
    // value exactly; empty when none does.
    virtual std::string FindIdByFieldValue(const std::string &fieldName, const std::string &value,
                                           const std::string &excludeId);
    // The ids of the objects that load and pass the filter, in key order.
    virtual std::vector<std::string> GetIds(const TFilterItems &filter);
    virtual std::string GetCipherKey1() const;
    virtual std::string GetCipherKey2() const;
    // The text of one column: by default the value of the field it shows.
    virtual std::string GetColumnText(const std::string &id, const TStringList &fields,
                                      const TStringList &fieldNames, int columnIndex);
    virtual std::string GetCurrentField(const std::string &fieldName) const;
    virtual std::string GetFieldValue(const std::string &fieldName, const TStringList &fields) const;
    virtual std::string GetDataValueName(int index) const;
    // Appends the non-empty value of the field of every object that loads.
    virtual void GetFieldValues(const std::string &fieldName, std::vector<std::string> &values);
    // Makes the object current (an empty id changes nothing).
    virtual void Open(const std::string &id);
    // Adds the stored values of the object to fields. False when it has no
    // record or its record is damaged; the defaults are added instead.
    virtual bool LoadFields(TStringList &fields, const std::string &id);
    virtual bool MatchesFilter(const TStringList &fields, const TFilterItems &filter) const;
    // Replaces the object's whole record with the non-empty values of fields.
    // Raises qv::Exception with the reason when it cannot be written.
    virtual void SaveFields(const TStringList &fields, const std::string &id);
    virtual void SaveCurrent();
    virtual void SetCurrentField(const std::string &fieldName, const std::string &value);
    // An empty value empties a present field and adds no absent one.
    virtual void SetField(const std::string &fieldName, const std::string &value, TStringList &fields) const;

    bool HasCurrent() const { return CurrentFields.has_value(); }

    std::string Key;
    TStringList Defaults;
    std::optional<TStringList> CurrentFields;
    std::string CurrentId;

private:
    std::string objectPath(const std::string &id) const;
    std::string recordText(const TStringList &fields) const;
    std::vector<std::string> storedIds() const;
    void applyDefaults(TStringList &fields) const;
};

// Appends count random capital letters "A" to "Z" to text.
void RandomLetters(int count, std::string &text);
// length random capital letters that name no sub-key of path yet: the key of a
// new object (16 letters for every kind).
std::string NewRegistryId(const std::string &path, int length);

} // namespace qv
