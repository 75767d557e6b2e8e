/*
 * Serves a descriptor's objects from an SQLite table through TSqlConnection. ListViewRows runs the
 * SELECT built by GetSelectSQL, while DeleteObject and GetNextId run single statements on the
 * table. An object's id is its key field texts joined by "|". keyValues splits the id back into
 * values, and GetKeyWhere and setKeyParams turn those into a WHERE clause with bound parameters.
 * Filter items become AND-joined conditions, each bound through a parameter named by the item's
 * index. Settings that call for stored procedures raise an exception.
 */
#include "framework/store/SqlObjectDescriptor.h"

#include "framework/store/SqlDialect.h"
#include "framework/text/Translation.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

const std::string TableAlias = "OBJECT_TABLE";
const std::string IdSeparator = "|";

// {"a", "b"} with ", " gives "a, b"; no parts give an empty string.
std::string joined(const std::vector<std::string> &parts, const std::string &sep)
{
    std::string text;
    for (size_t k = 0; k < parts.size(); ++k)
        text += (k ? sep : "") + parts[k];
    return text;
}

void addSelected(std::vector<std::string> &list, const TStringList &names)
{
    for (int k = 0; k < names.Count(); ++k)
        list.push_back(FieldExpression(TableAlias, names[k], names[k]));
}

// Result columns are numbered from 1: the key fields, then the column fields.
std::string orderBy(int sortColumn, int keyCount, int fieldCount)
{
    // With 2 key fields and 3 fields, sortColumn -3 gives "ORDER BY 4 DESC, 3, 5". A value of 1 or
    // -1 sorts by columns 1 and 2, then 3, 4, 5. A value of 0, or one past the last field, sorts
    // by 3, 4, 5 only. Extra fields never take part.
    const int n = std::abs(sortColumn);
    std::vector<int> sorted;
    if (n == 1)
        for (int k = 1; k <= keyCount; ++k)
            sorted.push_back(k);
    else if (n >= 2 && n - 2 < fieldCount)
        sorted.push_back(keyCount + n - 1);
    std::vector<std::string> parts;
    for (int column : sorted)
        parts.push_back(std::to_string(column) + (sortColumn < 0 ? " DESC" : " ASC"));
    for (int column = keyCount + 1; column <= keyCount + fieldCount; ++column)
        if (std::find(sorted.begin(), sorted.end(), column) == sorted.end())
            parts.push_back(std::to_string(column));
    return parts.empty() ? std::string() : "ORDER BY " + joined(parts, ", ");
}

// The next column of a row as the text of the type the list gives it.
void addTexts(const TSqlQuery &query, int &column, const TStringList &names, TStringList &texts)
{
    for (int k = 0; k < names.Count(); ++k)
        texts.Add(FieldValueToText(query.Column(column++), FieldTypeOf(names, k)));
}

} // namespace

TSqlObjectDescriptor::TSqlObjectDescriptor(TSqlConnection &connection, std::string tableName, bool hasNameColumn,
                                           const TFormClass *editFormClass, std::string pluralNameKey,
                                           std::string singularNameKey)
    : TObjectDescriptor(std::move(tableName), hasNameColumn, editFormClass, std::move(pluralNameKey),
                        std::move(singularNameKey)),
      connection_(connection)
{
}

std::string TSqlObjectDescriptor::DeleteObject(const std::string &id)
{
    // The setting is checked before the id, so it raises even for an empty id.
    if (UseStoredProcs)
        refuseStoredProc("PR_" + GetTableName() + "_DELETE", "UseStoredProcs");
    // Nothing is deleted for an empty id, and the empty result tells the caller so.
    if (id.empty())
        return {};
    const std::vector<std::string> values = keyValues(id);
    TSqlQuery query(connection_);
    SetSqlText(query, "DELETE FROM " + GetTableName() + " WHERE " + GetKeyWhere(values));
    setKeyParams(query.Params, values);
    query.ExecSQL();
    return id;
}

std::string TSqlObjectDescriptor::GetReferencing(const std::string &)
{
    // Without that setting no reference check is made, and every object counts as unreferenced.
    if (CheckReferences)
        refuseStoredProc("PR_" + GetTableName() + "_USED", "CheckReferences");
    return {};
}

std::string TSqlObjectDescriptor::GetSelectSQL(int sortColumn, const TFilterItems &filter) const
{
    const TStringList &fields = GetFields(TListControl::ListView);
    std::vector<std::string> selected;
    addSelected(selected, GetKeyFields());
    addSelected(selected, fields);
    addSelected(selected, GetExtraFields());
    // The table is given the alias that addSelected puts before every column.
    std::string sql = "SELECT " + joined(selected, ", ") + " FROM " + GetTableName() + " " + TableAlias;
    if (const std::string where = GetFilterWhere(filter); !where.empty())
        sql += " WHERE " + where;
    if (const std::string order = orderBy(sortColumn, GetKeyFields().Count(), fields.Count()); !order.empty())
        sql += " " + order;
    return sql;
}

std::string TSqlObjectDescriptor::GetFilterWhere(const TFilterItems &filter) const
{
    std::vector<std::string> conditions;
    for (size_t k = 0; k < filter.size(); ++k)
        if (std::string condition = filter[k].GetSQL(static_cast<int>(k)); !condition.empty())
            conditions.push_back(std::move(condition));
    return joined(conditions, " AND ");
}

std::string TSqlObjectDescriptor::GetKeyWhere(const std::vector<std::string> &keyValues) const
{
    const TStringList &keys = GetKeyFields();
    std::string where;
    for (int k = 0; k < keys.Count(); ++k)
        AppendSqlCondition(where, keys[k], keyValues.at(k).empty(), false, false, false);
    return where;
}

std::string TSqlObjectDescriptor::GetNextId()
{
    if (UseStoredProcs)
        refuseStoredProc("PR_NEXT_ID", "UseStoredProcs");
    const TStringList &keys = GetKeyFields();
    // MAX + 1 only works on a single column, so a compound key gets no next value.
    if (keys.Count() != 1)
        throw Exception(Translate("A new id needs a table with exactly one key field:") + " " + GetTableName());
    TSqlQuery query(connection_);
    SetSqlText(query, "SELECT COALESCE(MAX(" + keys[0] + "), 0) + 1 FROM " + GetTableName());
    // An aggregate without GROUP BY always yields one row. An empty table gives COALESCE(NULL, 0)
    // + 1 = 1, and a maximum of 41 gives 42.
    query.Open();
    query.Next();
    return FieldValueToText(query.Column(0), TFieldType::Largeint);
}

std::vector<TCachedItem> TSqlObjectDescriptor::ListViewRows(int sortColumn, const TFilterItems &filter)
{
    const TStringList &keys = GetKeyFields();
    TSqlQuery query(connection_);
    SetSqlText(query, GetSelectSQL(sortColumn, filter));
    setFilterParams(query.Params, filter);
    query.Open();
    std::vector<TCachedItem> rows;
    while (query.Next()) {
        int column = 0;
        TStringList keyTexts;
        addTexts(query, column, keys, keyTexts);
        // The key texts are joined by "|" into the row id, which keyValues splits again.
        TCachedItem row(keyTexts.Join(IdSeparator));
        addTexts(query, column, GetFields(TListControl::ListView), row.Texts);
        addTexts(query, column, GetExtraFields(), row.Extras);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> TSqlObjectDescriptor::keyValues(const std::string &id) const
{
    const int keyCount = GetKeyFields().Count();
    if (keyCount == 0)
        throw Exception(Translate("The table has no key fields, so no row can be named by an id:") + " " +
                        GetTableName());
    // With one key field the whole id is its value, "|" or not.
    if (keyCount == 1)
        return {id};
    TStringList parts;
    parts.SetJoined(id, IdSeparator);
    // With two key fields, "7|x" gives {"7", "x"}, while "7" alone or "7|x|y" raises.
    if (parts.Count() != keyCount)
        throw Exception(Translate("The id does not fit the key fields of the table:") + " \"" + id + "\", " +
                        GetTableName());
    std::vector<std::string> values;
    for (int k = 0; k < parts.Count(); ++k)
        values.push_back(parts[k]);
    return values;
}

void TSqlObjectDescriptor::setKeyParams(TSqlParams &params, const std::vector<std::string> &values) const
{
    const TStringList &keys = GetKeyFields();
    for (int k = 0; k < keys.Count(); ++k) {
        if (values[k].empty())
            continue; // written "IS NULL"
        TSqlParam value;
        SetParamFromText(value, values[k], FieldTypeOf(keys, k));
        // Each parameter is named by its key field, the name GetKeyWhere wrote after ":".
        SetParamValueByName(params, keys[k], value.Value);
    }
}

void TSqlObjectDescriptor::setFilterParams(TSqlParams &params, const TFilterItems &filter) const
{
    for (size_t k = 0; k < filter.size(); ++k) {
        const TFilterItem &item = filter[k];
        // An item with no condition has no parameter to set, and an item with an empty value
        // leaves its parameter as it is.
        if (item.Value.empty() || item.GetSQL(static_cast<int>(k)).empty())
            continue;
        TSqlParam value;
        if (item.Operator == TFilterItem::Contains) {
            // Contains puts LikeValue() on both sides of the value, so the item matches it
            // anywhere in the field.
            value.Value = LikeValue() + GetFilterValue(item) + LikeValue();
        } else {
            try {
                SetParamFromText(value, item.Value, item.DataType);
            } catch (const EConvertError &) {
                // Left NULL: a comparison with NULL holds for no row, as a
                // value of the wrong type matches nothing in a list filter.
            }
        }
        // The name is the item's index, the same index GetFilterWhere passed to GetSQL.
        SetParamValueByName(params, std::to_string(k), value.Value);
    }
}

void TSqlObjectDescriptor::refuseStoredProc(const std::string &procedure, const std::string &setting) const
{
    // The message names the setting, so the user knows which one to clear.
    throw Exception(
        Translate("SQLite databases have no stored procedures; clear this setting of the descriptor to do without:") +
        " " + setting + " (" + procedure + ")");
}

} // namespace qv
