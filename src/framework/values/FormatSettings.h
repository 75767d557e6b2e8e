#pragma once

#include <string>

class QLocale;

namespace qv {

// The locale settings that typed values are written and read with. Formats use
// the letters d, M, y (date), h (12-hour with t), H, m, s, z (time) and t / tt
// (the AM/PM text); "/" stands for DateSeparator, ":" for TimeSeparator, text in
// single quotes is literal and every other character stands for itself.
struct TFormatSettings {
    std::string ShortDateFormat;
    std::string DateSeparator;
    std::string LongTimeFormat;
    std::string TimeSeparator;
    std::string ThousandSeparator;
    std::string DecimalSeparator;
    std::string TimeAMString;
    std::string TimePMString;
    // A two-digit year falls within this many years before the current year
    // and the rest of its century.
    int TwoDigitYearCenturyWindow = 50;

    bool operator==(const TFormatSettings &) const = default;
};

// A setting row of a language's table ("dateformat_", "datey_", ...): the
// program's own table first, then the built-in one; read exactly as stored,
// since letter case matters in formats. Empty when neither has it.
std::string LanguageSetting(const std::string &key, const std::string &lang);

// Settings from a date format, a time format and the number format text
// (thousand separator, then decimal separator); the separators of dates and
// times are the first ones their formats use.
TFormatSettings MakeFormatSettings(const std::string &shortDateFormat,
                                   const std::string &longTimeFormat,
                                   const std::string &numberFormat, const std::string &amText,
                                   const std::string &pmText);

// Settings that follow a Qt locale's short date, long time and number formats
// (four-digit years, numeric fields, no time zone); the "C" locale, which is
// what a process without LANG has, gives DefaultFormatSettings.
TFormatSettings FormatSettingsFromLocale(const QLocale &locale);

// The fixed settings used when the process has no locale (a run started by
// cron without LANG): the English table's "dateformat_", "timeformat_",
// "numberformat_", "am_" and "pm_".
TFormatSettings DefaultFormatSettings();

// The settings of this process, decided once from the user's locale.
const TFormatSettings &CurrentFormatSettings();

} // namespace qv
