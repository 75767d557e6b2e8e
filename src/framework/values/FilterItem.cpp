/*
 * Keeps one filter condition as public fields and applies it two ways: Matches tests a field's
 * text in memory through CompareTypedValues with the process's format settings, and GetSQL renders
 * the condition as SQL with a numbered parameter for Value.
 */
#include "framework/values/FilterItem.h"

#include "framework/store/SqlDialect.h"
#include "framework/values/TypedValueError.h"

#include <QString>


namespace qv {

namespace {

// Decodes the bytes as UTF-8 before upper-casing, so non-ASCII letters fold too.
QString upper(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper();
}

// c compares Value with the text: negative when Value is the smaller.
bool operatorAccepts(int op, int c)
{
    // Operators read field against value: Less accepts when Value is larger (c > 0), so Value "10"
    // passes an integer field holding "7".
    switch (op) {
    case TFilterItem::Equal:
        return c == 0;
    case TFilterItem::Less:
        return c > 0;
    case TFilterItem::Greater:
        return c < 0;
    case TFilterItem::LessOrEqual:
        return c >= 0;
    case TFilterItem::GreaterOrEqual:
        return c <= 0;
    default:
        return true;
    }
}

std::string caseFolded(const std::string &operand)
{
    return std::string(SqlCaseFunction) + "(" + operand + ")";
}

} // namespace

TFilterItem::TFilterItem(bool active, std::string value, int size, TFieldType dataType, std::string fieldName,
                         std::string caption, int op, bool visible)
    : Active(active), Visible(visible), Operator(op), Caption(std::move(caption)), FieldName(std::move(fieldName)),
      DataType(dataType), Size(size), Value(std::move(value))
{
}

bool TFilterItem::Matches(const std::string &text) const
{
    if (!Active)
        return true;
    if (Operator == Contains)
        return upper(text).contains(upper(Value));
    // Negative operators and those above 5 accept every text.
    if (Operator < Equal || Operator > GreaterOrEqual)
        return true;
    try {
        return operatorAccepts(Operator, CompareTypedValues(Value, text, DataType));
    } catch (const EConvertError &) {
        // A value that is not of the field's type cannot satisfy the condition;
        // it must not abort the list being filtered.
        return false;
    }
}

std::string TFilterItem::GetSQL(int paramIndex) const
{
    static constexpr const char *Operators[] = {"LIKE", "=", "<", ">", "<=", ">="};
    // Indexed by Operator; the "LIKE" entry is never used, as Contains is built below with case
    // folding on both sides.
    if (!Active || FieldName.empty() || Operator < Contains || Operator > GreaterOrEqual)
        return {};
    if (Value.empty())
        return FieldName + " IS NULL";
    const std::string param = ":" + std::to_string(paramIndex);
    if (Operator == Contains)
        return caseFolded(FieldName) + " LIKE " + caseFolded(param);
    // Greater on field Age with paramIndex 3 gives "Age > :3".
    return FieldName + " " + Operators[Operator] + " " + param;
}

} // namespace qv
