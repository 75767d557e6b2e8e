#pragma once

#include "framework/store/ObjectDescriptor.h"
#include "framework/store/SqlConnection.h"

#include <string>
#include <vector>

namespace qv {

// A descriptor whose objects are the rows of TableName in an SQLite database.
// A row's id is its key-field values joined by "|" (with one key field, the
// value itself). SQLite has no stored procedures: what the descriptor would do
// through one (deleting with UseStoredProcs, the next id with UseStoredProcs,
// the reference check with CheckReferences) raises qv::Exception saying so
// instead of claiming success. Referenced rows are still protected by the
// database's foreign keys, which refuse their DELETE.
//
// The connection must outlive the descriptor; one thread at a time.
class TSqlObjectDescriptor : public TObjectDescriptor {
public:
    TSqlObjectDescriptor(TSqlConnection &connection, std::string tableName, bool hasNameColumn,
                         const TFormClass *editFormClass, std::string pluralNameKey, std::string singularNameKey);

    // Deletes the row with the id by a DELETE statement on its key fields;
    // returns the id (empty for an empty id, which names no row).
    std::string DeleteObject(const std::string &id) override;
    std::string GetReferencing(const std::string &id) override;

    // The SELECT of a list: the key fields, the column fields and the extra
    // fields of the table (aliased "OBJECT_TABLE"), the filter conditions and
    // the order. sortColumn is a list extension's signed sort column: |n| - 2
    // is the column, +-1 the id, negative descending; the other columns follow
    // in order. Parameter ":k" holds the value of filter item k.
    virtual std::string GetSelectSQL(int sortColumn, const TFilterItems &filter) const;
    // The conditions of the active filter items joined by " AND ".
    virtual std::string GetFilterWhere(const TFilterItems &filter) const;
    // "Key = :Key" for each key field joined by " AND " ("Key IS NULL" where
    // keyValues holds an empty value).
    virtual std::string GetKeyWhere(const std::vector<std::string> &keyValues) const;
    // Put before and after a contains item's value.
    virtual std::string LikeValue() const { return "%"; }
    // One more than the largest key (1 for an empty table): the key is taken
    // only by the insert that uses it, so of two callers the second insert is
    // refused by the key's uniqueness rather than overwriting anything.
    virtual std::string GetNextId();

    // The rows of a list: each row's id and its column texts and extras, as
    // texts of the fields' types. A filter value that is not of its field's
    // type matches no row.
    std::vector<TCachedItem> ListViewRows(int sortColumn, const TFilterItems &filter);

    TSqlConnection &GetConnection() const { return connection_; }

private:
    // The id cut into one value per key field; raises when it does not fit.
    std::vector<std::string> keyValues(const std::string &id) const;
    void setKeyParams(TSqlParams &params, const std::vector<std::string> &values) const;
    void setFilterParams(TSqlParams &params, const TFilterItems &filter) const;
    [[noreturn]] void refuseStoredProc(const std::string &procedure, const std::string &setting) const;

    TSqlConnection &connection_;
};

} // namespace qv
