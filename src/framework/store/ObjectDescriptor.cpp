/*
 * Implements what every object kind shares: a confirm-and-delete flow built on the subclasses'
 * GetReferencing and DeleteObject, and the conversions between a kind's field lists and what list
 * windows show. Captions and Fields are parallel lists indexed by column, and their entries carry
 * widths and field types as objects. RowFromValues and LoadListItem turn one object between
 * "Name=Value" lines and a cached row. Both walk GetKeyFields, GetFields(ListView) and
 * GetExtraFields in that same order, so the two stay inverse only while those lists are unchanged.
 */
#include "framework/store/ObjectDescriptor.h"

#include "framework/text/Translation.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// Joins the key-field values of a compound id, as in "5|7".
const std::string IdSeparator = "|";
// Separates whole ids in the id lists that DeleteWithConfirmation takes and returns.
const std::string IdListSeparator = "\r\n";

int fieldTypeNumber(TFieldType type)
{
    return static_cast<int>(type);
}

// Numbers, dates, times, Booleans and time stamps are filtered by range.
bool isRangeFiltered(TFieldType type)
{
    const int n = fieldTypeNumber(type);
    return (n >= 2 && n <= 11) || n == 14 || n == 25 || n == 36 || n == 37;
}

bool isNumber(TFieldType type)
{
    const int n = fieldTypeNumber(type);
    // Every type counted here is also range-filtered; SetupColumns uses it only to right-align a
    // column.
    return (n >= 2 && n <= 4) || (n >= 6 && n <= 8) || n == 14 || n == 25 || n == 37;
}

int columnWidth(const TStringList &captions, int index)
{
    // A caption without an int object yields width 0, which gives a resizable column of width 0.
    const int *width = captions.ObjectAs<int>(index);
    return width ? *width : 0;
}

std::vector<std::string> splitIds(const std::string &ids, const std::string &sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Every separator ends a part, so "a|b|" gives "a", "b" and "", and an empty string gives one
    // empty part.
    for (size_t pos; (pos = ids.find(sep, start)) != std::string::npos; start = pos + sep.size())
        parts.push_back(ids.substr(start, pos - start));
    parts.push_back(ids.substr(start));
    return parts;
}

void appendId(std::string &ids, const std::string &id)
{
    // Skips empty ids, so an object whose DeleteObject returned nothing leaves no blank line in
    // the joined result.
    if (id.empty())
        return;
    if (!ids.empty())
        ids += IdListSeparator;
    ids += id;
}

std::string joinDistinct(const std::vector<std::string> &texts)
{
    std::string joined;
    // Joins the texts with ", " exactly as given; the caller has already dropped duplicates.
    for (size_t k = 0; k < texts.size(); ++k)
        joined += (k ? ", " : "") + texts[k];
    return joined;
}

} // namespace

TFieldType FieldTypeOf(const TStringList &fields, int index)
{
    const TFieldType *type = fields.ObjectAs<TFieldType>(index);
    // An entry without a type object counts as a string.
    return type ? *type : TFieldType::String;
}

TObjectDescriptor::TObjectDescriptor(std::string tableName, bool hasNameColumn, const TFormClass *editFormClass,
                                     std::string pluralNameKey, std::string singularNameKey)
    : PluralNameKey(std::move(pluralNameKey)), SingularNameKey(std::move(singularNameKey)),
      TableName(std::move(tableName)), EditFormClass(editFormClass)
{
    // Without a name column all lists start empty, and a subclass fills them.
    if (!hasNameColumn)
        return;
    Captions.Add("Name", 200);
    Fields.Add("NAME", TFieldType::String);
    KeyFields.Add(TableName + "_ID");
}

std::string TObjectDescriptor::DeleteWithConfirmation(TUserPrompts &prompts, const std::string &ids)
{
    const std::string question = "Are you sure you want %action% the selected %object%?";
    std::string deleted;

    // A single id is checked for references before asking, so the user is never asked about an
    // object that cannot be deleted; a list is confirmed once and then checked id by id.
    if (ids.find(IdListSeparator) == std::string::npos) {
        const std::string referencing = GetReferencing(ids);
        if (!referencing.empty()) {
            prompts.ShowErrorMessage(
                TranslateFmt("%D_object% cannot be deleted because there are %referencing% referencing it.",
                             {{"object", SingularNameKey}, {"referencing", referencing}}));
            return deleted;
        }
        const std::string text =
            TranslateFmt(question, {{"action", "to delete"}, {"object", SingularNameKey + std::string(kAccusativeMarker)}});
        if (prompts.ConfirmMessage(text, ButtonCancel) == ModalYes)
            deleted = DeleteObject(ids);
        return deleted;
    }

    const std::string text =
        TranslateFmt(question, {{"action", "to delete"}, {"object", PluralNameKey + std::string(kAccusativeMarker)}});
    if (prompts.ConfirmMessage(text, ButtonCancel) != ModalYes)
        return deleted;
    std::vector<std::string> referencingKinds;
    int deletedCount = 0;
    // Referenced ids are skipped rather than stopping the loop: the others are still deleted, and
    // each distinct referencing text is kept once for the message.
    for (const std::string &id : splitIds(ids, IdListSeparator)) {
        const std::string referencing = GetReferencing(id);
        if (referencing.empty()) {
            appendId(deleted, DeleteObject(id));
            ++deletedCount;
        } else if (std::find(referencingKinds.begin(), referencingKinds.end(), referencing) ==
                   referencingKinds.end()) {
            referencingKinds.push_back(referencing);
        }
    }
    if (referencingKinds.empty())
        return deleted;
    const std::vector<TFmtParam> params = {
        {"object", PluralNameKey}, {"referencing", joinDistinct(referencingKinds)}};
    // A warning when some ids were passed to DeleteObject, an error when none were; in both cases
    // the ids actually deleted are returned.
    if (deletedCount > 0)
        prompts.ShowMessageDialog(
            TranslateFmt("Some %o_d_object% could not be deleted because there are %referencing% referencing it.",
                         params),
            TMessageKind::Warning, ButtonOk);
    else
        prompts.ShowErrorMessage(
            TranslateFmt("None %o_d_object% could be deleted because there are %referencing% referencing it.", params));
    return deleted;
}

const TStringList &TObjectDescriptor::GetFields(TListControl control) const
{
    // An empty ComboFields falls back to Fields, so by default combo boxes show the list columns.
    if (control == TListControl::ComboBox && !ComboFields.Empty())
        return ComboFields;
    return Fields;
}

std::string TObjectDescriptor::GetNoneText() const
{
    return "<" + Translate("none") + ">";
}

std::string TObjectDescriptor::ListToString(const std::vector<TStringList> &) const
{
    return {};
}

void TObjectDescriptor::StringToList(std::string_view, std::vector<TStringList> &) const {}

TFilterItems TObjectDescriptor::BuildFilterItems() const
{
    TFilterItems items;
    const TStringList &captions = GetCaptions();
    const TStringList &fields = GetFields(TListControl::ListView);
    // Captions and fields are paired by index up to the shorter list; for example, three columns
    // of which one is range-filtered give four items.
    for (int k = 0; k < captions.Count() && k < fields.Count(); ++k) {
        const TFieldType type = FieldTypeOf(fields, k);
        auto add = [&](int op) { items.emplace_back(false, "", 0, type, fields[k], captions[k], op, true); };
        if (isRangeFiltered(type)) {
            add(TFilterItem::GreaterOrEqual);
            add(TFilterItem::LessOrEqual);
        } else {
            add(TFilterItem::Contains);
        }
    }
    return items;
}

TCachedItem TObjectDescriptor::RowFromValues(const TStringList &values) const
{
    const TStringList &keys = GetKeyFields();
    std::string id;
    // Key fields A_ID=5 and B_ID=7 give the id "5|7"; the first key gets no leading separator.
    for (int k = 0; k < keys.Count(); ++k)
        id += (k ? IdSeparator : "") + values.Values(keys[k]);
    TCachedItem row(id);
    const TStringList &fields = GetFields(TListControl::ListView);
    for (int k = 0; k < fields.Count(); ++k)
        row.Texts.Add(values.Values(fields[k]));
    const TStringList &extras = GetExtraFields();
    for (int k = 0; k < extras.Count(); ++k)
        row.Extras.Add(values.Values(extras[k]));
    return row;
}

TStringList TObjectDescriptor::LoadListItem(const TCachedItem &row) const
{
    TStringList values;
    auto addLines = [&values](const TStringList &names, const std::vector<std::string> &texts) {
        for (int k = 0; k < names.Count(); ++k)
            values.Add(names[k] + TStringList::NameValueSeparator + (k < int(texts.size()) ? texts[k] : ""));
    };
    auto textsOf = [](const TStringList &list) {
        std::vector<std::string> texts;
        for (int k = 0; k < list.Count(); ++k)
            texts.push_back(list[k]);
        return texts;
    };
    // Same order as RowFromValues: key fields, then column fields, then extra fields.
    addLines(GetKeyFields(), splitIds(row.Id.Id, IdSeparator));
    addLines(GetFields(TListControl::ListView), textsOf(row.Texts));
    addLines(GetExtraFields(), textsOf(row.Extras));
    return values;
}

std::vector<TColumnSetup> TObjectDescriptor::SetupColumns() const
{
    std::vector<TColumnSetup> columns;
    const TStringList &captions = GetCaptions();
    const TStringList &fields = GetFields(TListControl::ListView);
    for (int k = 0; k < captions.Count(); ++k) {
        const int width = columnWidth(captions, k);
        const bool number = k < fields.Count() && isNumber(FieldTypeOf(fields, k));
        // A stored width of -80 gives Width 80 with Fixed set; a caption beyond the field list is
        // never right-aligned.
        columns.push_back({captions[k], std::abs(width), width < 0, number});
    }
    return columns;
}

} // namespace qv
