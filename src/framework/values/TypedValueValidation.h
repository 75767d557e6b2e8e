#pragma once

#include "framework/values/TypedValue.h"

#include <string>

namespace qv {

// The date and time formats as the messages show them, their letters in the
// language's words ("yyyy.MM.dd." reads "éééé.hh.nn." in Hungarian).
std::string DateFormatHint(const TFormatSettings &settings = CurrentFormatSettings(),
                           const std::string &lang = "");
std::string TimeFormatHint(const TFormatSettings &settings = CurrentFormatSettings(),
                           const std::string &lang = "");

// Checks a field value (blanks around it ignored) before a form saves it: filled
// when required, matching regex (unanchored, case-less) when one is given,
// between minLength and maxLength characters (negative: no limit), a valid value
// of its type and between minValue and maxValue (empty: the type's range for
// integers, else no bound). Returns the translated message of the first rule
// broken, or the empty text; never throws.
std::string ValidateFieldValue(const std::string &caption, const std::string &value, bool required,
                               const std::string &regex, TFieldType type, int minLength, int maxLength,
                               const std::string &minValue, const std::string &maxValue,
                               const TFormatSettings &settings = CurrentFormatSettings(),
                               const std::string &lang = "");

} // namespace qv
