/*
 * Reads an item's stored values as an integer with a fallback, or as a flag that is on only for
 * "1".
 */
#include "items/ItemValues.h"

#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueError.h"

namespace qv {

int IntValue(const TStringList &values, std::string_view name, int fallback)
{
    try {
        return XStrToInt(values.Values(name));
    } catch (const EConvertError &) {
        return fallback;
    }
}

bool FlagValue(const TStringList &values, std::string_view name)
{
    return values.Values(name) == "1";
}

} // namespace qv
