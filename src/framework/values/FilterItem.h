#pragma once

#include "framework/values/TypedValue.h"

#include <string>
#include <vector>

namespace qv {

// One condition of a filter, edited by the filter window and tested in memory
// by the record store and the e-mail source.
class TFilterItem {
public:
    enum TOperator : int {
        Contains = 0,
        Equal = 1,
        Less = 2,
        Greater = 3,
        LessOrEqual = 4,
        GreaterOrEqual = 5,
    };

    TFilterItem(bool active, std::string value, int size, TFieldType dataType, std::string fieldName,
                std::string caption, int op, bool visible);

    // Whether a field's text passes. Contains compares without regard to
    // letter case; the others compare as values of DataType. A text or value
    // that does not convert to DataType does not match.
    bool Matches(const std::string &text) const;
    // The item as an SQL condition on its field with the parameter
    // ":paramIndex" for its value: empty for an inactive item or one without a
    // field name, "Field IS NULL" for an empty value, and for contains
    // "UPPER(Field) LIKE UPPER(:n)". An operator above 5 gives no condition,
    // as it accepts every value in Matches.
    std::string GetSQL(int paramIndex) const;

    bool Active;
    bool Visible;
    int Operator;
    std::string Caption;
    std::string FieldName;
    TFieldType DataType;
    int Size;
    std::string Value;
};

using TFilterItems = std::vector<TFilterItem>;

} // namespace qv
