#pragma once

#include "framework/values/TypedValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

// A value as the database holds it: NULL, an integer, a real or a text (blobs
// are read as their bytes).
using TSqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool IsSqlNull(const TSqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}

enum class TParamType { Unknown, Input, Output, InputOutput, Result };

// One parameter of a statement: its name without the ":" in front, the field
// type its value was set for and the value.
struct TSqlParam {
    std::string Name;
    TFieldType DataType = TFieldType::Unknown;
    TParamType ParamType = TParamType::Input;
    TSqlValue Value;
};

using TSqlParams = std::vector<TSqlParam>;

// The first parameter of that name, compared without regard to ASCII case;
// nullptr when there is none.
TSqlParam *FindParam(TSqlParams &params, std::string_view name);
// Sets every parameter of that name (without regard to ASCII case): a
// statement may name one parameter in several places. Raises qv::Exception
// when no parameter has the name, so that a misspelt name is not ignored.
void SetParamValueByName(TSqlParams &params, std::string_view name, const TSqlValue &value);
// Every input-output parameter becomes an output parameter.
void OutputParamsFromInOut(TSqlParams &params);
// The parameter becomes NULL; its name and types stay.
void ClearParam(TSqlParam &param);

// A database value as the framework's text of a field type: numbers, Booleans
// ("-1" / "0") and dates (stored as day numbers) in the settings' formats; a
// text is given back as it is whatever the type, NULL as the empty text.
std::string FieldValueToText(const TSqlValue &value, TFieldType type,
                             const TFormatSettings &settings = CurrentFormatSettings());
std::string ParamValueToText(const TSqlParam &param, const TFormatSettings &settings = CurrentFormatSettings());
// Sets the parameter from the framework's text of a field type: integers and
// Booleans (1 / 0) as integers, floats, currencies and dates (day numbers) as
// reals, decimals as their exact text with "." and other types as text. The
// empty text sets NULL, as a record never stores an empty value. Raises
// EConvertError when the text is not a value of the type; the parameter is
// then unchanged.
void SetParamFromText(TSqlParam &param, const std::string &text, TFieldType type,
                      const TFormatSettings &settings = CurrentFormatSettings());

} // namespace qv
