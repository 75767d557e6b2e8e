/*
 * Keeps the objects of one kind as sub-keys of Key in the current user's registry hive. Each
 * record is enciphered and split across binary values named by GetDataValueName(1), (2) and
 * onward. LoadFields and SaveFields are the only paths to storage. Listing, combo entries, lookups
 * and filtering all enumerate sub-keys through storedIds and load each record whole. Open loads
 * one record into CurrentFields and CurrentId, which the current-field accessors and SaveCurrent
 * then use, so those do nothing until Open has received a non-empty id.
 */
#include "framework/store/RegistryObjectDescriptor.h"

#include "framework/values/Random.h"
#include "framework/store/RegistryRecord.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// The constant is kept as written and reversed when used.
const std::string CipherKey1Source = "_harbingers";

// The characters in reverse order; a character of several UTF-8 bytes keeps
// its bytes in order.
std::string reversedCharacters(std::string_view text)
{
    std::string result;
    // Steps back from the end over UTF-8 continuation bytes (10xxxxxx) to each lead byte; for
    // example, "a" followed by the two bytes of "é" gives "é" and then "a".
    size_t end = text.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        result.append(text.substr(start, end - start));
        end = start;
    }
    return result;
}

const std::string *findValue(const std::vector<RegistryValue> &values, const std::string &name)
{
    // The first value whose name matches, ignoring ASCII case, wins.
    for (const RegistryValue &value : values)
        if (SameTextAscii(value.name, name))
            return &value.data;
    return nullptr;
}

// Case-insensitive text order of two lists of texts, first text first; the
// texts are compared one by one so that ties of one fall to the next.
bool textsBefore(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        const int c = CompareTypedValues(a[k], b[k], TFieldType::String);
        if (c != 0)
            return c < 0;
    }
    // When one list is a prefix of the other, the shorter one sorts first.
    return a.size() < b.size();
}

// A sub-key name: ids come from key enumeration, but also from the command
// line, and must never reach another key than their own.
bool isObjectId(const std::string &id)
{
    // A backslash would reach below the object's own sub-key in objectPath; the two-argument
    // string keeps the NUL in the set of rejected characters.
    return !id.empty() && id.find_first_of(std::string("\\\0", 2)) == std::string::npos;
}

} // namespace

// Registry kinds get an empty table name and no name column, so subclasses set up their own
// columns and fields.
TRegistryObjectDescriptor::TRegistryObjectDescriptor(const TFormClass *editFormClass, std::string pluralNameKey,
                                                     std::string singularNameKey, std::string key)
    : TObjectDescriptor("", false, editFormClass, std::move(pluralNameKey), std::move(singularNameKey)),
      Key(std::move(key))
{
}

std::string TRegistryObjectDescriptor::objectPath(const std::string &id) const
{
    return Key + "\\" + id;
}

std::vector<std::string> TRegistryObjectDescriptor::storedIds() const
{
    // Kinds stored inside another record have no collection of their own.
    if (Key.empty())
        return {};
    std::vector<std::string> ids = Registry::CurrentUser()->SubKeyNames(Key);
    // Empty names are dropped so that no id maps to Key itself.
    std::erase(ids, std::string());
    return ids;
}

std::string TRegistryObjectDescriptor::DeleteObject(const std::string &id)
{
    // Refuses ids that could reach another key and kinds without a collection; the id is returned
    // only when DeleteKey reports success.
    if (!isObjectId(id) || Key.empty() || !Registry::CurrentUser()->KeyExists(Key))
        return {};
    return Registry::CurrentUser()->DeleteKey(objectPath(id)) ? id : std::string();
}

std::string TRegistryObjectDescriptor::GetReferencing(const std::string &)
{
    // Nothing blocks deleting a registry object, so DeleteWithConfirmation deletes every id the
    // user confirms.
    return {};
}

std::string TRegistryObjectDescriptor::ListToString(const std::vector<TStringList> &rows) const
{
    return RowsToString(rows);
}

void TRegistryObjectDescriptor::StringToList(std::string_view text, std::vector<TStringList> &rows) const
{
    StringToRows(text, rows);
}

std::vector<TCachedItem> TRegistryObjectDescriptor::ListViewRows(int sortColumn, const TFilterItems &filter)
{
    // Column numbers start at 2 for the first field, and the sign gives the direction: 3 and -3
    // both sort by field index 1, -3 in reverse; magnitudes below 2 or beyond the fields leave the
    // sort text empty.
    const int sortIndex = std::abs(sortColumn) - 2;
    const TStringList &fieldNames = GetFields(TListControl::ListView);
    struct SortedRow {
        std::vector<std::string> keys; // sort text, then the column texts
        TCachedItem row;
    };
    std::vector<SortedRow> rows;
    for (const std::string &id : storedIds()) {
        TStringList fields;
        if (!LoadFields(fields, id) || !MatchesFilter(fields, filter))
            continue;
        SortedRow sorted{{}, TCachedItem(id)};
        const bool sorts = sortIndex >= 0 && sortIndex < fieldNames.Count();
        // The sort text comes first and every column text follows it, so rows with equal sort
        // texts are ordered by their columns from left to right.
        sorted.keys.push_back(sorts ? GetColumnText(id, fields, fieldNames, sortIndex) : std::string());
        for (int k = 0; k < fieldNames.Count(); ++k) {
            sorted.keys.push_back(GetColumnText(id, fields, fieldNames, k));
            sorted.row.Texts.Add(sorted.keys.back());
        }
        rows.push_back(std::move(sorted));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SortedRow &a, const SortedRow &b) { return textsBefore(a.keys, b.keys); });
    // Reversing after a stable ascending sort gives descending order, and it also reverses the
    // order of rows that compare equal.
    if (sortColumn < 0)
        std::reverse(rows.begin(), rows.end());
    std::vector<TCachedItem> result;
    for (SortedRow &sorted : rows)
        result.push_back(std::move(sorted.row));
    return result;
}

std::vector<TComboEntry> TRegistryObjectDescriptor::ComboBoxEntries(const TFilterItems &filter)
{
    const TStringList &fieldNames = GetFields(TListControl::ComboBox);
    std::vector<TComboEntry> entries;
    for (const std::string &id : storedIds()) {
        TStringList fields;
        if (!LoadFields(fields, id) || !MatchesFilter(fields, filter))
            continue;
        std::string text;
        for (int k = 0; k < fieldNames.Count(); ++k)
            AppendWithSeparator(text, GetFieldValue(fieldNames[k], fields), " ");
        entries.push_back({std::move(text), TId(id)});
    }
    // Entries are ordered by the text they display.
    std::stable_sort(entries.begin(), entries.end(), [](const TComboEntry &a, const TComboEntry &b) {
        return CompareTypedValues(a.Text, b.Text, TFieldType::String) < 0;
    });
    const std::string none = GetNoneText();
    // Inserted after sorting, so the none entry stays first; it carries no id.
    if (!none.empty())
        entries.insert(entries.begin(), {none, std::nullopt});
    return entries;
}

bool TRegistryObjectDescriptor::IsUnique(const std::string &fieldName, const std::string &value,
                                         const std::string &excludeId)
{
    // excludeId lets an object being edited keep its own value without counting as a clash.
    return FindIdByFieldValue(fieldName, value, excludeId).empty();
}

std::string TRegistryObjectDescriptor::FindIdByFieldValue(const std::string &fieldName, const std::string &value,
                                                          const std::string &excludeId)
{
    for (const std::string &id : storedIds()) {
        if (id == excludeId)
            continue;
        TStringList fields;
        // The comparison is exact and case-sensitive; the first match in enumeration order is
        // returned.
        if (LoadFields(fields, id) && GetFieldValue(fieldName, fields) == value)
            return id;
    }
    return {};
}

std::vector<std::string> TRegistryObjectDescriptor::GetIds(const TFilterItems &filter)
{
    std::vector<std::string> ids = storedIds();
    // Ids whose record fails to load are dropped along with those the filter rejects.
    std::erase_if(ids, [&](const std::string &id) {
        TStringList fields;
        return !LoadFields(fields, id) || !MatchesFilter(fields, filter);
    });
    return ids;
}

std::string TRegistryObjectDescriptor::GetCipherKey1() const
{
    // Both keys feed the record cipher; key 1 is the constant's characters in reverse order.
    return reversedCharacters(CipherKey1Source);
}

std::string TRegistryObjectDescriptor::GetCipherKey2() const
{
    // Key 2 depends on Key, so a record decodes only under the kind that wrote it.
    return reversedCharacters(Key);
}

std::string TRegistryObjectDescriptor::GetColumnText(const std::string &, const TStringList &fields,
                                                     const TStringList &fieldNames, int columnIndex)
{
    // The id is unused here; the text is the field's stored value.
    return GetFieldValue(fieldNames[columnIndex], fields);
}

std::string TRegistryObjectDescriptor::GetCurrentField(const std::string &fieldName) const
{
    return CurrentFields ? GetFieldValue(fieldName, *CurrentFields) : std::string();
}

std::string TRegistryObjectDescriptor::GetFieldValue(const std::string &fieldName, const TStringList &fields) const
{
    const int index = fields.IndexOf(fieldName);
    // A missing name, or an entry without a TString object, gives the empty text, the same as a
    // field that was never saved.
    const TString *value = index < 0 ? nullptr : fields.ObjectAs<TString>(index);
    return value ? value->Value : std::string();
}

std::string TRegistryObjectDescriptor::GetDataValueName(int index) const
{
    return RecordValueName(index);
}

void TRegistryObjectDescriptor::GetFieldValues(const std::string &fieldName, std::vector<std::string> &values)
{
    for (const std::string &id : storedIds()) {
        TStringList fields;
        // Records that fail to load are skipped rather than contributing their defaults.
        if (!LoadFields(fields, id))
            continue;
        std::string value = GetFieldValue(fieldName, fields);
        if (!value.empty())
            values.push_back(std::move(value));
    }
}

void TRegistryObjectDescriptor::Open(const std::string &id)
{
    // An empty id leaves the previously opened object current.
    if (id.empty())
        return;
    CurrentId = id;
    CurrentFields.emplace();
    // The load result is not checked, so a record that cannot be read leaves only the defaults in
    // CurrentFields.
    LoadFields(*CurrentFields, id);
}

bool TRegistryObjectDescriptor::LoadFields(TStringList &fields, const std::string &id)
{
    if (!isObjectId(id) || Key.empty()) {
        applyDefaults(fields);
        return false;
    }
    // All values are read at one moment, so a record saved meanwhile by another
    // process is seen whole.
    const std::vector<RegistryValue> stored = Registry::CurrentUser()->ReadValues(objectPath(id));
    std::string block;
    // Pieces are read from number 1 on and reading stops at the first missing number, so a gap
    // cuts off every later piece.
    for (int n = 1;; ++n) {
        const std::string *piece = findValue(stored, GetDataValueName(n));
        if (!piece)
            break;
        block += *piece;
    }
    // An undecodable block counts as an unreadable record and fills in the defaults rather than
    // partial data.
    const std::optional<std::string> text = DecodeRecordBlock(block, GetCipherKey1(), GetCipherKey2());
    if (!text) {
        applyDefaults(fields);
        return false;
    }
    for (const auto &[name, value] : ParseRecordText(*text))
        SetField(name, value, fields);
    return true;
}

void TRegistryObjectDescriptor::applyDefaults(TStringList &fields) const
{
    for (int k = 0; k < Defaults.Count(); ++k) {
        const TString *value = Defaults.ObjectAs<TString>(k);
        // Default entries without a name or a TString object are ignored.
        if (!Defaults[k].empty() && value)
            SetField(Defaults[k], value->Value, fields);
    }
}

bool TRegistryObjectDescriptor::MatchesFilter(const TStringList &fields, const TFilterItems &filter) const
{
    // An empty filter matches every record.
    return std::all_of(filter.begin(), filter.end(), [&](const TFilterItem &item) {
        return item.Matches(GetFieldValue(item.FieldName, fields));
    });
}

std::string TRegistryObjectDescriptor::recordText(const TStringList &fields) const
{
    std::string text;
    for (int k = 0; k < fields.Count(); ++k) {
        const TString *value = fields.ObjectAs<TString>(k);
        // Fields with empty values are left out; reading treats an absent field as empty, so the
        // result is the same.
        if (!fields[k].empty() && value && !value->Value.empty())
            AppendRecordLine(text, fields[k], value->Value);
    }
    return text;
}

void TRegistryObjectDescriptor::SaveFields(const TStringList &fields, const std::string &id)
{
    // Unlike loading, saving fails with an exception on an unusable id or on a kind without a
    // collection.
    if (!isObjectId(id) || Key.empty())
        throw Exception(Translate("The record cannot be saved under an invalid key:") + " \"" + objectPath(id) +
                        "\"");
    // The whole field text is enciphered as one block before splitting, so the pieces decode only
    // when joined back in order.
    const std::string block = EncodeRecordBlock(recordText(fields), GetCipherKey1(), GetCipherKey2());
    std::vector<RegistryValue> values;
    int n = 0;
    // Pieces are numbered from 1 in order, which is the naming LoadFields reads back.
    for (std::string &piece : SplitRecordBlock(block))
        values.push_back(RegistryValue::Binary(GetDataValueName(++n), std::move(piece)));
    Registry::CurrentUser()->ReplaceValues(objectPath(id), values);
}

void TRegistryObjectDescriptor::SaveCurrent()
{
    if (CurrentFields)
        SaveFields(*CurrentFields, CurrentId);
}

void TRegistryObjectDescriptor::SetCurrentField(const std::string &fieldName, const std::string &value)
{
    // Before Open there is no current record, and the value is dropped.
    if (CurrentFields)
        SetField(fieldName, value, *CurrentFields);
}

void TRegistryObjectDescriptor::SetField(const std::string &fieldName, const std::string &value,
                                         TStringList &fields) const
{
    const int index = fields.IndexOf(fieldName);
    // An existing field is overwritten even with an empty value; a new field is added only when
    // its value is non-empty.
    if (index >= 0)
        fields.SetObject(index, TString(value));
    else if (!value.empty())
        fields.Add(fieldName, TString(value));
}

void RandomLetters(int count, std::string &text)
{
    // Appends to text rather than replacing it; each character is 'A' plus Random(26).
    for (int k = 0; k < count; ++k)
        text += static_cast<char>('A' + Random(26));
}

std::string NewRegistryId(const std::string &path, int length)
{
    const std::shared_ptr<Registry> hive = Registry::CurrentUser();
    // When the parent key does not exist yet, the first candidate is taken unchecked; otherwise
    // candidates are drawn until one names no existing sub-key.
    const bool exists = hive->KeyExists(path);
    for (;;) {
        std::string id;
        RandomLetters(length, id);
        if (!exists || !hive->KeyExists(path + "\\" + id))
            return id;
    }
}

} // namespace qv
