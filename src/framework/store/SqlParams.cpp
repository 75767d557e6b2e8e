/*
 * Converts between statement parameters or database values and the framework's text forms, and
 * finds parameters by name. Text going into a parameter passes through valueFromText, which picks
 * the variant alternative from the field type. Values coming back pass through FieldValueToText,
 * which dispatches first on the alternative held and then on the field type. An integer of a type
 * whose text comes from a real is widened to double first, so it still gets that type's format.
 */
#include "framework/store/SqlParams.h"

#include "framework/text/Translation.h"
#include "platform/StringList.h"

namespace qv {

namespace {

// The exact stored form of a decimal: "." whatever the locale.
std::string decimalText(const TBcd &value)
{
    // An empty IntDigits still writes a leading zero: negative, no integer digits and FracDigits
    // "5" give "-0.5".
    std::string text = value.Negative ? "-" : "";
    text += value.IntDigits.empty() ? "0" : value.IntDigits;
    if (!value.FracDigits.empty())
        text += "." + value.FracDigits;
    return text;
}

// The real in the settings' format for its field type; every type not listed, including Float,
// BCD, FMTBcd and the integer types, takes the float text.
std::string numberToText(double number, TFieldType type, const TFormatSettings &settings)
{
    switch (type) {
    case TFieldType::Boolean:
        return XBoolToStr(number != 0);
    case TFieldType::Currency:
        return XCurrToStr(number, settings);
    case TFieldType::Date:
        return XDateToStr(number, settings);
    case TFieldType::Time:
        return XTimeToStr(number, settings);
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        return XDateTimeToStr(number, settings);
    default:
        return XFloatToStr(number, settings);
    }
}

// The types whose text is written from a real number.
bool hasRealText(TFieldType type)
{
    switch (type) {
    case TFieldType::Boolean:
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        return true;
    default:
        return false;
    }
}

// A Boolean or date read as integer 1 or as an integer day number becomes 1.0 here, so it gets the
// Boolean or date text rather than a bare number.
std::string integerToText(std::int64_t number, TFieldType type, const TFormatSettings &settings)
{
    return hasRealText(type) ? numberToText(static_cast<double>(number), type, settings) : XInt64ToStr(number);
}

TSqlValue valueFromText(const std::string &text, TFieldType type, const TFormatSettings &settings)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
        // Every integer type but Largeint goes through XStrToInt and is widened to the variant's
        // 64-bit integer.
        return std::int64_t{XStrToInt(text, settings)};
    case TFieldType::Largeint:
        return XStrToInt64(text, settings);
    case TFieldType::Boolean:
        return std::int64_t{XStrToBool(text, settings) ? 1 : 0};
    case TFieldType::Float:
        return XStrToFloat(text, settings);
    case TFieldType::Currency:
        return XStrToCurr(text, settings);
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        // Decimals stay text, so no digit is rounded away by a double.
        return decimalText(XStrToBcd(text, settings));
    case TFieldType::Date:
        return XStrToDate(text, settings);
    case TFieldType::Time:
        return XStrToTime(text, settings);
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        return XStrToDateTime(text, settings);
    default:
        return text;
    }
}

} // namespace

// Linear scan; with duplicate names the earliest entry wins.
TSqlParam *FindParam(TSqlParams &params, std::string_view name)
{
    for (TSqlParam &param : params)
        if (SameTextAscii(param.Name, name))
            return &param;
    return nullptr;
}

void SetParamValueByName(TSqlParams &params, std::string_view name, const TSqlValue &value)
{
    // The loop does not stop at a match; found only records whether any name matched, so the throw
    // happens after every matching entry has been set.
    bool found = false;
    for (TSqlParam &param : params) {
        if (SameTextAscii(param.Name, name)) {
            param.Value = value;
            found = true;
        }
    }
    if (!found)
        throw Exception(Translate("The statement has no parameter of this name:") + " " + std::string(name));
}

// Input, Output, Result and Unknown parameters are left as they are.
void OutputParamsFromInOut(TSqlParams &params)
{
    for (TSqlParam &param : params)
        if (param.ParamType == TParamType::InputOutput)
            param.ParamType = TParamType::Output;
}

void ClearParam(TSqlParam &param)
{
    param.Value = std::monostate{};
}

std::string FieldValueToText(const TSqlValue &value, TFieldType type, const TFormatSettings &settings)
{
    // The integer alternative is tested before the real one; the empty alternative falls through
    // to the final empty text.
    if (const auto *number = std::get_if<std::int64_t>(&value))
        return integerToText(*number, type, settings);
    if (const auto *real = std::get_if<double>(&value))
        return numberToText(*real, type, settings);
    if (const auto *text = std::get_if<std::string>(&value))
        return *text;
    return {};
}

std::string ParamValueToText(const TSqlParam &param, const TFormatSettings &settings)
{
    return FieldValueToText(param.Value, param.DataType, settings);
}

void SetParamFromText(TSqlParam &param, const std::string &text, TFieldType type, const TFormatSettings &settings)
{
    // The conversion finishes before either member is assigned, which is what leaves Value and
    // DataType untouched when it throws.
    param.Value = text.empty() ? TSqlValue{} : valueFromText(text, type, settings);
    param.DataType = type;
}

} // namespace qv
