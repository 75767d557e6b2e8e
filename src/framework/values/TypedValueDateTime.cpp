/*
 * Converts day-number date-times to and from calendar parts, the system clock, formatted text and
 * typed text. Encoding counts std::chrono days from DayZero and adds a millisecond fraction of the
 * day. DecodeDateTime reverses this, and the clock conversions, DateOf, TimeOf and FormatDateTime
 * all decode first. Parsing runs one Scanner over the text: scanDate and scanTime share its
 * position, so TryParseDateTime reads a time from where the date stopped. Each public parser
 * succeeds only when the whole text is consumed, and the current year, taken from the clock, fills
 * in missing years and places two-digit ones.
 */
#include "framework/values/TypedValueDateTime.h"

#include "framework/values/TypedValue.h"

#include <cmath>
#include <ctime>

namespace qv {

namespace {

// A time of day is its millisecond count divided by this, so 12:00 is 43200000 / 86400000 = 0.5.
constexpr long long MSecsPerDay = 86400000;

// Day number 0: TryEncodeDate gives 0 for this day and 1 for the next.
const std::chrono::sys_days DayZero = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);

// Pads on the left with zeros but never shortens: padded(7, 2) is "07", while padded(123, 2) stays
// "123".
std::string padded(int value, int width)
{
    std::string digits = std::to_string(value);
    return digits.size() < static_cast<size_t>(width) ? std::string(width - digits.size(), '0') + digits
                                                       : digits;
}

bool asciiEqualNoCase(char a, char b)
{
    // Only ASCII letters fold, so any other byte, including each byte of a multi-byte UTF-8
    // letter, must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a text from left to right the way the date and time parsers need it.
class Scanner {
public:
    // Holds a reference, so the text must outlive the scanner; the public parsers build one on
    // their own text parameter for the length of the call.
    explicit Scanner(const std::string &text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    void SkipBlanks()
    {
        // Only the space character counts as blank; a tab stops the skip.
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    // A run of digits (at most 9); digitCount tells how many were read.
    bool Number(int &value, int &digitCount)
    {
        SkipBlanks();
        const size_t start = pos_;
        value = 0;
        // The nine-digit cap keeps value below 1000000000, inside int; a tenth digit is left
        // unread for the next step.
        while (pos_ < text_.size() && isDigit(text_[pos_]) && pos_ - start < 9)
            value = value * 10 + (text_[pos_++] - '0');
        digitCount = static_cast<int>(pos_ - start);
        // Even on failure, the position stays past any blanks that were skipped.
        return digitCount > 0;
    }

    // Consumes what when it comes next (after blanks), ASCII letters without
    // regard to case.
    bool Text(const std::string &what)
    {
        // An empty expected text never matches, so an empty separator or AM/PM text in the
        // settings is never found.
        if (what.empty())
            return false;
        SkipBlanks();
        // The blanks skipped above stay skipped even when the match fails.
        if (text_.size() - pos_ < what.size())
            return false;
        for (size_t i = 0; i < what.size(); ++i)
            if (!asciiEqualNoCase(text_[pos_ + i], what[i]))
                return false;
        pos_ += what.size();
        return true;
    }

    size_t Position() const { return pos_; }
    void SetPosition(size_t pos) { pos_ = pos; }

private:
    const std::string &text_;
    size_t pos_ = 0;
};

enum class DateOrder { MDY, DMY, YMD };

// The order of the fields is the order of their first letters in the format.
DateOrder dateOrderOf(const std::string &format)
{
    // Only the first d, y or m letter decides: "yyyy.MM.dd" gives YMD and "dd/MM/yyyy" gives DMY;
    // a format with none of them falls back to MDY.
    for (const char c : format) {
        if (c == 'd' || c == 'D')
            return DateOrder::DMY;
        if (c == 'y' || c == 'Y')
            return DateOrder::YMD;
        if (c == 'M' || c == 'm')
            return DateOrder::MDY;
    }
    return DateOrder::MDY;
}

int currentYear()
{
    return DecodeDateTime(Now()).Year;
}

int expandTwoDigitYear(int year, int window)
{
    // Suppose the clock reads 2030 and the window is 50: the base is 1980, so 30 first becomes
    // 1930 and, being below the base, becomes 2030, while 90 becomes 1990; with window 0 no bump
    // happens and 30 becomes 2030.
    const int centuryBase = currentYear() - window;
    year += centuryBase / 100 * 100;
    if (window > 0 && year < centuryBase)
        year += 100;
    return year;
}

bool scanDate(Scanner &in, const TFormatSettings &settings, TDateTime &date)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    // The first two numbers and the separator between them are required, so "31" alone is no date.
    if (!in.Number(n1, l1) || !in.Text(settings.DateSeparator) || !in.Number(n2, l2))
        return false;
    const DateOrder order = dateOrderOf(settings.ShortDateFormat);
    int year = 0, month = 0, day = 0;
    // A failed attempt at a third number may already have skipped blanks or a separator, so the
    // position is saved here and restored below.
    const size_t beforeThird = in.Position();
    if (in.Text(settings.DateSeparator) && in.Number(n3, l3)) {
        int yearLength = l3;
        switch (order) {
        case DateOrder::MDY: year = n3, month = n1, day = n2; break;
        case DateOrder::DMY: year = n3, month = n2, day = n1; break;
        // In YMD the year is the first number, so the digit count of that number decides whether
        // it is expanded.
        case DateOrder::YMD: year = n1, month = n2, day = n3, yearLength = l1; break;
        }
        // Only one- or two-digit years are expanded; "0030" keeps the year 30, which TryEncodeDate
        // accepts.
        if (yearLength <= 2)
            year = expandTwoDigitYear(year, settings.TwoDigitYearCenturyWindow);
    } else {
        // Two numbers: day and month of the current year. A separator that
        // closes the date ("31.01.") is allowed.
        in.SetPosition(beforeThird);
        year = currentYear();
        // With two numbers only DMY swaps them; YMD and MDY both read month, then day.
        month = order == DateOrder::DMY ? n2 : n1;
        day = order == DateOrder::DMY ? n1 : n2;
    }
    // An optional closing separator; the result is ignored on purpose.
    in.Text(settings.DateSeparator);
    in.SkipBlanks();
    // Impossible combinations such as month 13, or day 31 in a 30-day month, fail here.
    return TryEncodeDate(year, month, day, date);
}

// 0 for AM, 12 for PM, -1 when neither comes next.
int scanAmPm(Scanner &in, const TFormatSettings &settings)
{
    // The settings texts are tried before the English ones, and every comparison ignores case.
    if (in.Text(settings.TimeAMString) || in.Text("AM"))
        return 0;
    if (in.Text(settings.TimePMString) || in.Text("PM"))
        return 12;
    return -1;
}

// Fractions of a second in milliseconds: ".5" is 500.
int millisecondsOf(int value, int digits)
{
    // Extra digits are cut, not rounded, so ".1239" gives 123; short fractions are scaled, so
    // ".05" gives 50.
    while (digits > 3)
        value /= 10, --digits;
    while (digits < 3)
        value *= 10, ++digits;
    return value;
}

bool scanTime(Scanner &in, const TFormatSettings &settings, TDateTime &time)
{
    // The marker may come before the numbers; if it is not there, it is looked for after them.
    int baseHour = scanAmPm(in, settings);
    int hour = 0, minute = 0, second = 0, millisecond = 0, digits = 0;
    if (!in.Number(hour, digits))
        return false;
    if (in.Text(settings.TimeSeparator)) {
        if (!in.Number(minute, digits))
            return false;
        if (in.Text(settings.TimeSeparator)) {
            if (!in.Number(second, digits))
                return false;
            // A fraction is read only after seconds: with ':' and '.' as separators, "10:30.5"
            // leaves ".5" unread, so the public parsers fail.
            if (in.Text(settings.DecimalSeparator)) {
                if (!in.Number(millisecond, digits))
                    return false;
                millisecond = millisecondsOf(millisecond, digits);
            }
        }
    }
    if (baseHour < 0)
        baseHour = scanAmPm(in, settings);
    if (baseHour >= 0) {
        // With a marker, the hour must be 1 to 12.
        if (hour == 0 || hour > 12)
            return false;
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        hour = hour % 12 + baseHour;
    }
    in.SkipBlanks();
    return TryEncodeTime(hour, minute, second, millisecond, time);
}

bool formatContainsAmPm(const std::string &format)
{
    bool quoted = false;
    // Only an unquoted lowercase t counts, which matches the one letter formatField writes as
    // AM/PM.
    for (const char c : format) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == 't')
            return true;
    }
    return false;
}

std::string firstUtf8Char(const std::string &text)
{
    if (text.empty())
        return text;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The byte length comes from the UTF-8 lead byte; substr stops early when the string is
    // shorter than that.
    return text.substr(0, lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1);
}

std::string formatField(char letter, size_t count, const TDateParts &parts, bool twelveHour,
                        const TFormatSettings &settings)
{
    // Longer runs still give two digits, so "ddd" writes day 5 as "05".
    const int width = count >= 2 ? 2 : 1;
    switch (letter) {
    case 'd':
    case 'D':
        return padded(parts.Day, width);
    case 'M':
        return padded(parts.Month, width);
    case 'y':
    case 'Y':
        // "y" or "yy" writes the last two digits of the year; three or more letters write four.
        return count <= 2 ? padded(parts.Year % 100, 2) : padded(parts.Year, 4);
    case 'h':
        // Hours 0 and 12 both show as 12 and 13 shows as 1, but only when the format has a 't'
        // field.
        return padded(twelveHour ? (parts.Hour % 12 == 0 ? 12 : parts.Hour % 12) : parts.Hour, width);
    case 'H':
        return padded(parts.Hour, width);
    case 'm':
        return padded(parts.Minute, width);
    case 's':
        return padded(parts.Second, width);
    case 'z':
        // "zzz" pads to three digits; "z" and "zz" write the plain number.
        return padded(parts.Millisecond, count >= 3 ? 3 : 1);
    case 't': {
        const std::string &marker = parts.Hour < 12 ? settings.TimeAMString : settings.TimePMString;
        // A single t writes the first character of the marker; "tt" or a longer run writes the
        // whole text.
        return count == 1 ? firstUtf8Char(marker) : marker;
    }
    default:
        // Unknown letters such as 'T' are copied as they stand, the whole run.
        return std::string(count, letter);
    }
}

} // namespace

bool IsNullDate(TDateTime d)
{
    return std::fabs(d - NullDate) < 1.0 / MSecsPerDay;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    // The ints are range-checked before they go into the chrono types; ymd.ok() then catches days
    // past the end of the month, such as the 29th of February in a non-leap year.
    if (year < 1 || year > 9999)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month),
                                          std::chrono::day(day)};
    if (month < 1 || month > 12 || day < 1 || day > 31 || !ymd.ok())
        return false;
    // The result is whole days from DayZero, negative before it, with no fraction.
    date = static_cast<TDateTime>((std::chrono::sys_days(ymd) - DayZero).count());
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // 60LL keeps the sum in 64 bits until the single division; 18:00 gives 64800000 / 86400000 =
    // 0.75.
    time = (((hour * 60LL + minute) * 60 + second) * 1000 + millisecond) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time)
{
    // Below zero, the time is subtracted because the fraction counts forward while the number is
    // negative: date -1 with time 0.25 gives -1.25.
    return date >= 0 ? date + time : date - time;
}

TDateParts DecodeDateTime(TDateTime value)
{
    // Day numbers of the years 1 to 9999; beyond them (a damaged record, "INF")
    // the arithmetic below would overflow.
    if (!(value > -693594 && value < 2958466))
        throw ConversionError(FloatToStrDot(value), "date and time");
    // Rounding to whole milliseconds happens before the split, so a value less than half a
    // millisecond short of midnight decodes as 00:00 of the next day.
    const long long total = std::llround(value * MSecsPerDay);
    const long long days = total / MSecsPerDay; // towards zero: the fraction counts forward
    // Worked example: -1.25 is -108000000 ms, so days is -1 and 108000000 % 86400000 = 21600000,
    // which is 06:00.
    long long msOfDay = (total < 0 ? -total : total) % MSecsPerDay;
    const std::chrono::year_month_day ymd{DayZero + std::chrono::days(days)};
    TDateParts parts;
    parts.Year = static_cast<int>(ymd.year());
    parts.Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    parts.Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    parts.Millisecond = static_cast<int>(msOfDay % 1000);
    msOfDay /= 1000;
    parts.Second = static_cast<int>(msOfDay % 60);
    msOfDay /= 60;
    parts.Minute = static_cast<int>(msOfDay % 60);
    parts.Hour = static_cast<int>(msOfDay / 60);
    return parts;
}

TDateTime DateOf(TDateTime value)
{
    const TDateParts parts = DecodeDateTime(value);
    TDateTime date = 0;
    // Encoding only the date parts gives midnight; the result is not checked, and date stays 0 if
    // encoding fails.
    TryEncodeDate(parts.Year, parts.Month, parts.Day, date);
    return date;
}

TDateTime TimeOf(TDateTime value)
{
    const TDateParts parts = DecodeDateTime(value);
    TDateTime time = 0;
    // The same with the time parts, which places the time on day 0.
    TryEncodeTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond, time);
    return time;
}

TDateTime DateTimeFromTimePoint(std::chrono::system_clock::time_point point)
{
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(point).time_since_epoch().count();
    // Floor division puts a moment before the epoch into the earlier second: ms -1 gives seconds
    // -1 and a remainder of 999 ms.
    const auto seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    TDateTime date = 0, time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second (tm_sec 60) is clipped to 59 because TryEncodeTime rejects 60.
    TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                  static_cast<int>(ms - static_cast<long long>(seconds) * 1000), time);
    return CombineDateTime(date, time);
}

std::chrono::system_clock::time_point TimePointFromDateTime(TDateTime value)
{
    const TDateParts parts = DecodeDateTime(value);
    std::tm local{};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // The clock counts nanoseconds: about the years 1678 to 2262.
    constexpr auto limit =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count() - 1;
    if (seconds > limit || seconds < -limit)
        throw ConversionError(XDateTimeToStr(value), "date and time");
    // mktime works in whole seconds, so the milliseconds are added afterwards.
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(parts.Millisecond);
}

TDateTime Now()
{
    return DateTimeFromTimePoint(std::chrono::system_clock::now());
}

std::string FormatDateTime(const std::string &format, TDateTime value, const TFormatSettings &settings)
{
    const TDateParts parts = DecodeDateTime(value);
    // This is decided once for the whole format, so every 'h' field is twelve-hour when a 't'
    // appears anywhere.
    const bool twelveHour = formatContainsAmPm(format);
    std::string out;
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            const size_t close = format.find('\'', i + 1);
            // An unclosed quote runs to the end of the format.
            const size_t end = close == std::string::npos ? format.size() : close;
            out += i + 1 == end ? "'" : format.substr(i + 1, end - i - 1); // '' is a quote
            i = end + 1;
        } else if (c == '/') {
            out += settings.DateSeparator, ++i;
        } else if (c == ':') {
            out += settings.TimeSeparator, ++i;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            size_t count = 1;
            // A field is a run of the same letter in the same case: "hh" is one field and "hH" is
            // two.
            while (i + count < format.size() && format[i + count] == c)
                ++count;
            // For example, "h:mm t" at 13:05 with PM text "PM" writes "1", the time separator,
            // "05", a space, then "P".
            out += formatField(c, count, parts, twelveHour, settings);
            i += count;
        } else {
            out += c, ++i;
        }
    }
    return out;
}

bool TryParseDate(const std::string &text, const TFormatSettings &settings, TDateTime &date)
{
    Scanner in(text);
    // Trailing blanks were already skipped by scanDate, so any other leftover text makes the parse
    // fail.
    return scanDate(in, settings, date) && in.AtEnd();
}

bool TryParseTime(const std::string &text, const TFormatSettings &settings, TDateTime &time)
{
    Scanner in(text);
    return scanTime(in, settings, time) && in.AtEnd();
}

bool TryParseDateTime(const std::string &text, const TFormatSettings &settings, TDateTime &value)
{
    Scanner in(text);
    TDateTime date = 0, time = 0;
    // A date alone, or a date followed by a time, must each reach the end of the text.
    if (scanDate(in, settings, date) && (in.AtEnd() || (scanTime(in, settings, time) && in.AtEnd()))) {
        value = CombineDateTime(date, time);
        return true;
    }
    // Otherwise the text is read again from the start as a time alone, so "14:30" still parses
    // when the date attempt fails.
    return TryParseTime(text, settings, value);
}

} // namespace qv
