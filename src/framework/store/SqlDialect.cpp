#include "framework/store/SqlDialect.h"

#include "framework/text/Translation.h"
#include "platform/Exception.h"

#include <array>
#include <atomic>

namespace qv {

namespace {

constexpr std::array<TSqlDialect, 4> Dialects = {{
    {1, '"', '"', "", ""},
    {2, '"', '"', "@", ""},
    {3, '[', ']', "", "AS "},
    {4, '"', '"', "", "AS "},
}};

// Read by any thread that builds SQL; set once at start-up as a rule.
std::atomic<int> currentIndex{0};

} // namespace

void SetSqlDialect(int dialect)
{
    if (dialect < 1 || dialect > static_cast<int>(Dialects.size()))
        throw Exception(Translate("There is no such SQL dialect:") + " " + std::to_string(dialect));
    currentIndex = dialect - 1;
}

const TSqlDialect &CurrentSqlDialect()
{
    return Dialects[currentIndex];
}

std::string QuoteIdentifier(std::string_view name)
{
    const TSqlDialect &dialect = CurrentSqlDialect();
    std::string quoted(1, dialect.OpenQuote);
    // A closing quote inside the name is doubled, so the name cannot end the
    // identifier early and leave the rest to be read as SQL.
    for (char c : name) {
        quoted += c;
        if (c == dialect.CloseQuote)
            quoted += c;
    }
    return quoted + dialect.CloseQuote;
}

std::string FieldExpression(std::string_view table, std::string_view field, std::string_view alias)
{
    std::string expression = std::string(table) + "." + std::string(field);
    if (!alias.empty())
        expression += " " + std::string(CurrentSqlDialect().AliasKeyword) + std::string(alias);
    return expression;
}

void AppendSqlCondition(std::string &text, std::string_view field, bool isNull, bool negate, bool useOr,
                        bool forSetList)
{
    if (!text.empty())
        text += forSetList ? ", " : useOr ? " OR " : " AND ";
    text += field;
    if (forSetList)
        text += isNull ? " = NULL" : " = :" + std::string(field);
    else if (isNull)
        text += negate ? " IS NOT NULL" : " IS NULL";
    else
        text += (negate ? " <> :" : " = :") + std::string(field);
}

} // namespace qv
