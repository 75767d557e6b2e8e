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
