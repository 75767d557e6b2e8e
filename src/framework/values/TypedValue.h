#pragma once

#include "framework/values/FormatSettings.h"
#include "framework/values/TypedValueDateTime.h"
#include "framework/values/TypedValueError.h"

#include <cstdint>
#include <string>

namespace qv {

// Field values are kept as text; these are their types, numbered as records and
// descriptors store them. Any other number is handled as text.
enum class TFieldType : int {
    Unknown = 0,
    String = 1,
    Smallint = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    AutoInc = 14,
    Largeint = 25,
    TimeStamp = 36,
    FMTBcd = 37,
};

// A decimal number held exactly, as its digits (no leading zeros in IntDigits,
// no trailing zeros in FracDigits; zero is never negative).
struct TBcd {
    bool Negative = false;
    std::string IntDigits;
    std::string FracDigits;

    bool operator==(const TBcd &) const = default;
};
// -1, 0 or 1.
int CompareBcd(const TBcd &a, const TBcd &b);

struct TTimeStamp {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    int Fractions = 0; // milliseconds
};

// To text. Numbers are written without thousand separators; dates in the short
// date format, times in the long time format.
std::string XIntToStr(int value);
std::string XInt64ToStr(std::int64_t value);
// Shortest text that reads back to the same number within 15 significant
// digits, with the settings' decimal separator ("1.5", "1E20", "1E-6").
std::string XFloatToStr(double value, const TFormatSettings &settings = CurrentFormatSettings());
// The same with "." whatever the locale: the form stored in records.
std::string FloatToStrDot(double value);
// Currency keeps four decimals.
std::string XCurrToStr(double value, const TFormatSettings &settings = CurrentFormatSettings());
std::string XDateToStr(TDateTime value, const TFormatSettings &settings = CurrentFormatSettings());
std::string XTimeToStr(TDateTime value, const TFormatSettings &settings = CurrentFormatSettings());
// Date text, a blank, time text.
std::string XDateTimeToStr(TDateTime value, const TFormatSettings &settings = CurrentFormatSettings());
// "-1" or "0".
std::string XBoolToStr(bool value);
std::string XBcdToStr(const TBcd &value, const TFormatSettings &settings = CurrentFormatSettings());
std::string XTimeStampToStr(const TTimeStamp &value,
                            const TFormatSettings &settings = CurrentFormatSettings());

// From text; each throws EConvertError when the text is not a valid value.
// Numbers may be written with thousand separators; blanks around them are allowed.
int XStrToInt(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
std::int64_t XStrToInt64(const std::string &text,
                         const TFormatSettings &settings = CurrentFormatSettings());
double XStrToFloat(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
// Reads the stored form: "." as decimal separator.
double StrDotToFloat(const std::string &text);
double XStrToCurr(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
TBcd XStrToBcd(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
// A number (not 0 is true) or "true" / "false" in any letter case.
bool XStrToBool(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
// A date typed as digits only, as many as the short date format has field
// letters ("20240131" under "yyyyMMdd" or "yyyy.MM.dd."), is read by the
// format's field positions; anything else is read as the parser reads it.
TDateTime XStrToDate(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
TDateTime XStrToTime(const std::string &text, const TFormatSettings &settings = CurrentFormatSettings());
TDateTime XStrToDateTime(const std::string &text,
                         const TFormatSettings &settings = CurrentFormatSettings());

// Compares two texts as values of the type: -1, 0 or 1. Numbers and dates by
// value (date-times equal within a millisecond), booleans false before true,
// anything else as text without regard to letter case in the user's locale.
// Throws EConvertError when a text does not convert.
int CompareTypedValues(const std::string &a, const std::string &b, TFieldType type,
                       const TFormatSettings &settings = CurrentFormatSettings());

// Display width in characters of a value of the type.
int FieldDisplayWidth(TFieldType type, int defaultWidth,
                      const TFormatSettings &settings = CurrentFormatSettings());

} // namespace qv
