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

// Settings from a date format, a time format and the number format text
// (thousand separator, then decimal separator); the separators of dates and
// times are the first ones their formats use.
TFormatSettings MakeFormatSettings(const std::string &shortDateFormat,
                                   const std::string &longTimeFormat,
                                   const std::string &numberFormat, const std::string &amText,
                                   const std::string &pmText);

// Settings that follow a Qt locale's short date, long time and number formats
// (four-digit years, numeric months, no time zone).
TFormatSettings FormatSettingsFromLocale(const QLocale &locale);

// The fixed settings used when the process has no locale (a run started by
// cron without LANG): the English table's "dateformat_", "timeformat_",
// "numberformat_", "am_" and "pm_".
TFormatSettings DefaultFormatSettings();

// The settings of this process, decided once: the user's locale, or the
// defaults above when the locale is "C"/POSIX or unset.
const TFormatSettings &CurrentFormatSettings();

} // namespace qv
