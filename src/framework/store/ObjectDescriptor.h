#pragma once

#include "framework/values/FilterItem.h"
#include "framework/values/TypedValue.h"
#include "framework/values/ValueObjects.h"
#include "framework/worker/UserPrompts.h"
#include "platform/StringList.h"

#include <string>
#include <vector>

namespace qv {

// The edit form of a kind. Forms live in the GUI library, which defines this
// type; the core only keeps the pointer and tests it for presence.
struct TFormClass;

// Which control a list of fields is meant for: combo boxes may show other
// fields than list views.
enum class TListControl { ListView, ComboBox };

// One column as a list window sets it up: its caption, its width in pixels,
// whether the user may resize it (a negative stored width fixes it) and whether
// it holds numbers (right-aligned).
struct TColumnSetup {
    std::string Caption;
    int Width = 0;
    bool Fixed = false;
    bool RightAligned = false;
};

// The description of one kind of stored object: the columns and fields its
// lists show, the fields that form its key, the translation keys of its names
// and the form that edits one object; and the operations through which every
// window reaches the objects of the kind. Storage is left to subclasses.
class TObjectDescriptor {
public:
    // hasNameColumn adds the column "Name" (width 200), the field "NAME" of
    // type string and the key field tableName + "_ID".
    TObjectDescriptor(std::string tableName, bool hasNameColumn, const TFormClass *editFormClass,
                      std::string pluralNameKey, std::string singularNameKey);
    virtual ~TObjectDescriptor() = default;
    TObjectDescriptor(const TObjectDescriptor &) = delete;
    TObjectDescriptor &operator=(const TObjectDescriptor &) = delete;

    // Ids holds one id or several joined by CR LF. Asks, deletes what nothing
    // references and tells the user about the rest; returns the deleted ids
    // (CR LF joined), empty when the user said No or Cancel.
    std::string DeleteWithConfirmation(TUserPrompts &prompts, const std::string &ids);
    // Deletes one object; returns its id when it was deleted, else empty.
    virtual std::string DeleteObject(const std::string &id) = 0;
    // What references the object (a text naming the referencing kind), empty
    // when nothing blocks its deletion.
    virtual std::string GetReferencing(const std::string &id) = 0;

    virtual const TStringList &GetCaptions() const { return Captions; }
    virtual const TStringList &GetFields(TListControl control) const;
    virtual const TStringList &GetExtraFields() const { return ExtraFields; }
    virtual const TStringList &GetKeyFields() const { return KeyFields; }
    virtual std::string GetDisplayText(const std::string &value) const { return value; }
    // "<" + the translation of "none" + ">": the entry for "no object".
    virtual std::string GetNoneText() const;
    virtual std::string GetPluralName() const { return PluralNameKey; }
    virtual std::string GetSingularName() const { return SingularNameKey; }
    virtual std::string GetTableName() const { return TableName; }
    virtual std::string GetFilterValue(const TFilterItem &item) const { return item.Value; }

    // Nested rows in one value; kinds that store nothing nested keep no text.
    virtual std::string ListToString(const std::vector<TStringList> &rows) const;
    virtual void StringToList(std::string_view text, std::vector<TStringList> &rows) const;

    // The filter conditions a list window offers: per column one "contains"
    // item, or for numbers, dates, times and Booleans a greater-or-equal and a
    // less-or-equal item; all inactive, visible and empty.
    virtual TFilterItems BuildFilterItems() const;

    // The row a list shows for one object given as "Name=Value" lines: its id
    // is the key-field values joined by "|", its texts the values of the fields
    // in column order, its extras the extra fields' values.
    TCachedItem RowFromValues(const TStringList &values) const;
    // The reverse, as "Name=Value" lines: the key fields (the id cut at "|"),
    // then one line per column field, then one per extra field.
    TStringList LoadListItem(const TCachedItem &row) const;
    // The columns of a list over rows given by the caller.
    std::vector<TColumnSetup> SetupColumns() const;

    bool UseStoredProcs = true;
    bool CheckReferences = true;
    // Column captions in column order; each entry's object is the width in
    // pixels (int), negative for a column of fixed width.
    TStringList Captions;
    // Field names in column order; each entry's object is its TFieldType.
    TStringList Fields;
    // Fields shown instead of Fields in combo boxes, when not empty.
    TStringList ComboFields;
    TStringList ExtraFields;
    TStringList KeyFields;
    std::string PluralNameKey;
    std::string SingularNameKey;
    std::string TableName;
    const TFormClass *EditFormClass;
};

// The type a field list entry carries (string when it carries none).
TFieldType FieldTypeOf(const TStringList &fields, int index);

} // namespace qv
