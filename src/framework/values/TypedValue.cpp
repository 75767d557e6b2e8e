/*
 * Converts field values held as text to and from integers, floats, currency, exact decimals,
 * booleans and date-times under a TFormatSettings, and compares two texts by field type. Parsers
 * try the text as typed, then again with thousand separators removed, and throw the
 * ConversionError result when both fail. Writers use the settings' decimal separator and date and
 * time formats. CompareTypedValues dispatches on TFieldType to the matching parser, and
 * FieldDisplayWidth measures formatted sample values.
 */
#include "framework/values/TypedValue.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>

namespace qv {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips only the space character; tabs and other whitespace stay and make a number fail to parse.
std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string replaceAll(std::string text, const std::string &what, const std::string &with)
{
    if (what.empty())
        return text;
    // Searching resumes after the inserted text, so a replacement containing the pattern is not
    // rescanned.
    for (size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += with.size())
        text.replace(pos, what.size(), with);
    return text;
}

// Users type a plain blank where the locale groups digits with a no-break space.
std::string withoutThousandSeparators(const std::string &text, const TFormatSettings &settings)
{
    // Removes the separator wherever it appears, not only between groups of three: with "," both
    // "1,234" and "1,2,34" become "1234".
    std::string out = replaceAll(text, settings.ThousandSeparator, "");
    if (settings.ThousandSeparator == "\xC2\xA0" || settings.ThousandSeparator == "\xE2\x80\xAF")
        out = replaceAll(out, " ", "");
    return out;
}

template <typename Int> bool tryParseInteger(std::string_view text, Int &value)
{
    text = trimBlanks(text);
    // from_chars accepts a leading minus but not a plus, so "+42" is reduced to "42"; a lone "+"
    // or "+-1" is left and fails.
    if (text.size() > 1 && text.front() == '+' && isDigit(text[1]))
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

template <typename Int> Int parseInteger(const std::string &text, const TFormatSettings &settings)
{
    Int value{};
    // The text as typed is tried first, then with thousand separators removed; with
    // ThousandSeparator "." the text "1.234" reads as 1234.
    if (tryParseInteger(text, value) || tryParseInteger(withoutThousandSeparators(text, settings), value))
        return value;
    throw ConversionError(text, "integer value");
}

// [sign] digits [separator digits] [e [sign] digits], blanks around; at least
// one digit before or after the separator.
bool tryParseFloat(std::string_view text, const std::string &decimalSeparator, double &value)
{
    text = trimBlanks(text);
    std::string plain; // the same number with "." for from_chars
    size_t i = 0;
    // A plus sign is dropped and a minus kept, and the separator is rewritten to ".", so with ","
    // the text "-1,5e3" becomes "-1.5e3" and reads as -1500.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        plain += text[i++] == '-' ? "-" : "";
    size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits)
        plain += text[i];
    if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator) {
        plain += '.';
        for (i += decimalSeparator.size(); i < text.size() && isDigit(text[i]); ++i, ++digits)
            plain += text[i];
    }
    // digits counts both sides of the separator, so ".5" and "5." pass while "." or "-" alone
    // fail.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        const size_t start = i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            plain += text[i];
        if (i == start)
            return false;
    }
    if (i != text.size())
        return false;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return ec == std::errc() && end == plain.data() + plain.size() && std::isfinite(value);
}

double parseFloat(const std::string &text, const TFormatSettings &settings)
{
    double value = 0;
    if (tryParseFloat(text, settings.DecimalSeparator, value) ||
        tryParseFloat(withoutThousandSeparators(text, settings), settings.DecimalSeparator, value))
        return value;
    throw ConversionError(text, "floating point value");
}

// Fifteen significant digits; fixed notation from 1E-5 up to 15 integer digits.
std::string formatFloat(double value, const std::string &decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buffer[64];
    // to_chars does the one rounding; the mantissa digits and the decimal exponent are then read
    // back out of its text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string scientific(buffer, result.ptr);
    const size_t e = scientific.find('e');
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (isDigit(scientific[i]))
            digits += scientific[i];
    int exponent = std::stoi(scientific.substr(e + 1));
    // Trailing zeros are dropped: 1.5 leaves digits "15" with exponent 0.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Zero, including negative zero, is written "0" with no sign.
    if (digits == "0")
        return "0";
    std::string text = negative ? "-" : "";
    // Outside the fixed range the form is d[.ddd]E<exp>: 1e20 gives "1E20", 1.5e-6 gives "1.5E-6".
    if (exponent < -5 || exponent >= 15) {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += decimalSeparator + digits.substr(1);
        return text + "E" + std::to_string(exponent);
    }
    // Below 1: 0.00123 has digits "123" and exponent -3, giving "0." plus two zeros plus "123".
    if (exponent < 0)
        return text + "0" + decimalSeparator + std::string(-exponent - 1, '0') + digits;
    // Whole numbers are padded with zeros: 1200 has digits "12" and exponent 3, giving "1200".
    if (digits.size() <= static_cast<size_t>(exponent) + 1)
        return text + digits + std::string(exponent + 1 - digits.size(), '0');
    // Otherwise the separator goes after exponent+1 digits: 12.5 has digits "125" and exponent 1,
    // giving "12.5".
    return text + digits.substr(0, exponent + 1) + decimalSeparator + digits.substr(exponent + 1);
}

double roundToCurrency(double value)
{
    // Rounds to four decimals: 1.23456 becomes 12345.6, rounds to 12346 and gives 1.2346;
    // std::round sends halves away from zero.
    return std::round(value * 10000.0) / 10000.0;
}

// Reads sign, integer digits and fractional digits as characters, never through a double, so no
// digit is lost; there is no exponent form and any other character rejects the text.
bool tryParseBcd(std::string_view text, const std::string &decimalSeparator, TBcd &value)
{
    text = trimBlanks(text);
    TBcd bcd;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        bcd.Negative = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i)
        bcd.IntDigits += text[i];
    if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator)
        for (i += decimalSeparator.size(); i < text.size() && isDigit(text[i]); ++i)
            bcd.FracDigits += text[i];
    if (i != text.size() || (bcd.IntDigits.empty() && bcd.FracDigits.empty()))
        return false;
    // All-zero parts vanish: find_first_not_of gives npos, clamped to the size, and
    // find_last_not_of's npos + 1 wraps to 0. With ",", "-007,50" becomes 7 and 5, and "-0,0"
    // becomes zero, no longer negative.
    bcd.IntDigits.erase(0, std::min(bcd.IntDigits.find_first_not_of('0'), bcd.IntDigits.size()));
    bcd.FracDigits.erase(bcd.FracDigits.find_last_not_of('0') + 1);
    if (bcd.IntDigits.empty() && bcd.FracDigits.empty())
        bcd.Negative = false;
    value = bcd;
    return true;
}

// Digits typed without separators under a format without the separator
// placeholder are put back into the format's fields by position. Only a text of
// digits that fills every field letter exactly is rebuilt: a format with its own
// separators ("dd.MM.yyyy") takes its typed separators as they are.
std::string resplitDigits(const std::string &text, const std::string &format, const std::string &separator,
                          const std::string &groupLetters, char placeholder)
{
    // A format that already contains the separator placeholder, or a text that is not all digits,
    // is passed on to the parser unchanged.
    if (text.empty() || format.find(placeholder) != std::string::npos)
        return text;
    for (const char c : text)
        if (!isDigit(c))
            return text;
    // Returns the lowered letter when it belongs to the group, else '\0'; under "dmy" both M and m
    // map to 'm'.
    auto isGroupLetter = [&](char c) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return groupLetters.find(lower) != std::string::npos ? lower : '\0';
    };
    size_t fieldLetters = 0;
    for (const char c : format)
        fieldLetters += isGroupLetter(c) ? 1 : 0;
    // The digit count must equal the field letters, so "2024131" under "yyyyMMdd" (7 against 8) is
    // passed on unchanged.
    if (fieldLetters != text.size())
        return text;
    std::string out;
    char remembered = '\0';
    size_t next = 0;
    for (const char c : format) {
        const char letter = isGroupLetter(c);
        if (!letter)
            continue;
        // A separator is inserted where the letter changes: "20240131" under "yyyyMMdd" with
        // separator "-" becomes "2024-01-31".
        if (letter != remembered && remembered)
            out += separator;
        remembered = letter;
        out += text[next++];
    }
    return out;
}

int sign(double difference)
{
    // A NaN difference fails both tests and counts as equal.
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// Equal within one millisecond.
int compareDateTimes(TDateTime a, TDateTime b)
{
    // Both values are rounded to whole milliseconds of a day (86400000 per day) before they are
    // compared.
    const double msA = std::round(a * 86400000.0), msB = std::round(b * 86400000.0);
    return sign(msA - msB);
}

size_t characterCount(const std::string &text)
{
    size_t count = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" stored in two
    // bytes counts once.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

} // namespace

// Relies on the normal form of TBcd: with no leading zeros a longer IntDigits means a larger
// magnitude, equal lengths compare digit by digit, and fractions without trailing zeros compare as
// strings ("5" above "45", as 0.5 > 0.45). The sign then flips the magnitude for negatives.
int CompareBcd(const TBcd &a, const TBcd &b)
{
    if (a.Negative != b.Negative)
        return a.Negative ? -1 : 1;
    int magnitude = 0;
    if (a.IntDigits.size() != b.IntDigits.size())
        magnitude = a.IntDigits.size() < b.IntDigits.size() ? -1 : 1;
    else if (const int c = a.IntDigits.compare(b.IntDigits); c != 0)
        magnitude = c < 0 ? -1 : 1;
    else if (const int f = a.FracDigits.compare(b.FracDigits); f != 0)
        magnitude = f < 0 ? -1 : 1;
    return a.Negative ? -magnitude : magnitude;
}

std::string XIntToStr(int value)
{
    return std::to_string(value);
}

std::string XInt64ToStr(std::int64_t value)
{
    return std::to_string(value);
}

std::string XFloatToStr(double value, const TFormatSettings &settings)
{
    return formatFloat(value, settings.DecimalSeparator);
}

std::string FloatToStrDot(double value)
{
    return formatFloat(value, ".");
}

std::string XCurrToStr(double value, const TFormatSettings &settings)
{
    return formatFloat(roundToCurrency(value), settings.DecimalSeparator);
}

std::string XDateToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string XTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string XDateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return XDateToStr(value, settings) + " " + XTimeToStr(value, settings);
}

std::string XBoolToStr(bool value)
{
    return value ? "-1" : "0";
}

std::string XBcdToStr(const TBcd &value, const TFormatSettings &settings)
{
    std::string text = value.Negative ? "-" : "";
    // An empty IntDigits is written as "0": {false, "", "5"} with "." gives "0.5".
    text += value.IntDigits.empty() ? "0" : value.IntDigits;
    if (!value.FracDigits.empty())
        text += settings.DecimalSeparator + value.FracDigits;
    return text;
}

std::string XTimeStampToStr(const TTimeStamp &value, const TFormatSettings &settings)
{
    TDateTime date = 0, time = 0;
    // Out-of-range fields such as month 13 throw EConvertError instead of giving a wrong date.
    if (!TryEncodeDate(value.Year, value.Month, value.Day, date) ||
        !TryEncodeTime(value.Hour, value.Minute, value.Second, value.Fractions, time))
        throw EConvertError("Invalid argument to time stamp encode");
    return XDateTimeToStr(CombineDateTime(date, time), settings);
}

int XStrToInt(const std::string &text, const TFormatSettings &settings)
{
    return parseInteger<int>(text, settings);
}

std::int64_t XStrToInt64(const std::string &text, const TFormatSettings &settings)
{
    return parseInteger<std::int64_t>(text, settings);
}

double XStrToFloat(const std::string &text, const TFormatSettings &settings)
{
    return parseFloat(text, settings);
}

double StrDotToFloat(const std::string &text)
{
    double value = 0;
    if (tryParseFloat(text, ".", value))
        return value;
    throw ConversionError(text, "floating point value");
}

double XStrToCurr(const std::string &text, const TFormatSettings &settings)
{
    return roundToCurrency(parseFloat(text, settings));
}

TBcd XStrToBcd(const std::string &text, const TFormatSettings &settings)
{
    TBcd value;
    if (tryParseBcd(text, settings.DecimalSeparator, value) ||
        tryParseBcd(withoutThousandSeparators(text, settings), settings.DecimalSeparator, value))
        return value;
    throw ConversionError(text, "BCD value");
}

bool XStrToBool(const std::string &text, const TFormatSettings &settings)
{
    double number = 0;
    // Numbers are tried first, so "2" and "-1" are true and "0" is false; only then the words.
    if (tryParseFloat(text, settings.DecimalSeparator, number))
        return number != 0;
    const QString word = QString::fromStdString(text);
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw ConversionError(text, "boolean value");
}

TDateTime XStrToDate(const std::string &text, const TFormatSettings &settings)
{
    const std::string rebuilt =
        resplitDigits(text, settings.ShortDateFormat, settings.DateSeparator, "dmy", '/');
    TDateTime date = 0;
    if (TryParseDate(rebuilt, settings, date))
        return date;
    throw ConversionError(text, "date");
}

TDateTime XStrToTime(const std::string &text, const TFormatSettings &settings)
{
    const std::string rebuilt =
        resplitDigits(text, settings.LongTimeFormat, settings.TimeSeparator, "hmsz", ':');
    TDateTime time = 0;
    if (TryParseTime(rebuilt, settings, time))
        return time;
    throw ConversionError(text, "time");
}

TDateTime XStrToDateTime(const std::string &text, const TFormatSettings &settings)
{
    TDateTime value = 0;
    if (TryParseDateTime(text, settings, value))
        return value;
    throw ConversionError(text, "date and time");
}

int CompareTypedValues(const std::string &a, const std::string &b, TFieldType type,
                       const TFormatSettings &settings)
{
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
    case TFieldType::Largeint: {
        // Every integer type is read as 64-bit, so texts of any integer type compare in one range.
        const std::int64_t x = XStrToInt64(a, settings), y = XStrToInt64(b, settings);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case TFieldType::Boolean:
        return static_cast<int>(XStrToBool(a, settings)) - static_cast<int>(XStrToBool(b, settings));
    case TFieldType::Float:
        return sign(XStrToFloat(a, settings) - XStrToFloat(b, settings));
    case TFieldType::Currency:
        // Each side is rounded to four decimals first, so "1.00004" and "1" compare equal.
        return sign(XStrToCurr(a, settings) - XStrToCurr(b, settings));
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        return CompareBcd(XStrToBcd(a, settings), XStrToBcd(b, settings));
    case TFieldType::Date:
        return compareDateTimes(XStrToDate(a, settings), XStrToDate(b, settings));
    case TFieldType::Time:
        return compareDateTimes(XStrToTime(a, settings), XStrToTime(b, settings));
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        return compareDateTimes(XStrToDateTime(a, settings), XStrToDateTime(b, settings));
    default: {
        // Both sides are case-folded, then compared with the system locale's collation; its result
        // of any size is reduced to -1, 0 or 1.
        const int c = QString::fromStdString(a).toCaseFolded().localeAwareCompare(
            QString::fromStdString(b).toCaseFolded());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

int FieldDisplayWidth(TFieldType type, int defaultWidth, const TFormatSettings &settings)
{
    TDateTime lastDay = 0, lastTime = 0;
    // The sample is a date with two-digit day and month and a time with each field at its largest,
    // formatted with the given settings.
    TryEncodeDate(2000, 12, 31, lastDay);
    TryEncodeTime(23, 59, 59, 999, lastTime);
    switch (type) {
    case TFieldType::Smallint:
        return 6;
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return 11;
    case TFieldType::Word:
        return 5;
    case TFieldType::Boolean:
        return 2;
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::Largeint:
    case TFieldType::FMTBcd:
        return 20;
    case TFieldType::Date:
        // Widths count characters, not bytes, so a separator or AM/PM text outside ASCII counts
        // once.
        return static_cast<int>(characterCount(XDateToStr(lastDay, settings)));
    case TFieldType::Time:
        return static_cast<int>(characterCount(XTimeToStr(lastTime, settings)));
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        return static_cast<int>(characterCount(XDateTimeToStr(lastDay + lastTime, settings)));
    default:
        return defaultWidth;
    }
}

} // namespace qv
