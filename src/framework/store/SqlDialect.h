#pragma once

#include <string>
#include <string_view>

namespace qv {

// How the SQL side writes identifiers and aliases for the database it talks to.
struct TSqlDialect {
    int Number;
    char OpenQuote;
    char CloseQuote;
    // Put before the parameter names of a stored procedure.
    std::string_view ProcParamPrefix;
    // Put between a select-list expression and its alias.
    std::string_view AliasKeyword;
};

// Text comparisons wrap both sides in this function in every dialect.
inline constexpr std::string_view SqlCaseFunction = "UPPER";

// One dialect for the whole process, 1 until set. Dialects are 1 to 4; any
// other number raises qv::Exception and keeps the current one.
void SetSqlDialect(int dialect);
const TSqlDialect &CurrentSqlDialect();

// The name between the dialect's quotes, a closing quote inside it doubled.
std::string QuoteIdentifier(std::string_view name);
// "Table.Field", followed by " " + the alias keyword + alias when alias is set.
std::string FieldExpression(std::string_view table, std::string_view field, std::string_view alias);

// Appends "Field = :Field" (or "Field <> :Field" when negated; "Field IS NULL"
// or "Field IS NOT NULL" for a null value) to text, after " AND " or " OR "
// when text holds a condition already. In a SET list the separator is ", " and
// the assignment is always "Field = :Field" or "Field = NULL": a SET list has
// no negation and no IS.
void AppendSqlCondition(std::string &text, std::string_view field, bool isNull, bool negate, bool useOr,
                        bool forSetList);

} // namespace qv
