#include "framework/values/FormatSettings.h"
#include "framework/text/Translation.h"

#include <QLocale>

#include <functional>

namespace qv {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t utf8Length(const std::string &text, size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, text.size() - pos);
}

// The first character after the first field letter that is neither a letter, a
// blank nor quoted: the separator the format puts between its fields.
std::string firstSeparator(const std::string &format, const std::string &fallback)
{
    bool seenLetter = false;
    bool quoted = false;
    for (size_t i = 0; i < format.size(); i += utf8Length(format, i)) {
        const char c = format[i];
        if (c == '\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (isAsciiLetter(c))
            seenLetter = true;
        else if (seenLetter && c != ' ')
            return format.substr(i, utf8Length(format, i));
    }
    return fallback;
}

// Rebuilds a Qt format run by run: letter runs outside quotes go through
// rewrite(letter, count), everything else is copied.
std::string rewriteRuns(const std::string &format,
                        const std::function<std::string(char, size_t)> &rewrite)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'' || quoted || !isAsciiLetter(c)) {
            if (c == '\'')
                quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        size_t count = 1;
        while (i + count < format.size() && format[i + count] == c)
            ++count;
        out += rewrite(c, count);
        i += count;
    }
    return out;
}

std::string trimFormat(std::string text, const std::string &junk)
{
    const size_t first = text.find_first_not_of(junk);
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(junk);
    return text.substr(first, last - first + 1);
}

void eraseAll(std::string &text, const std::string &what)
{
    for (size_t pos; (pos = text.find(what)) != std::string::npos;)
        text.erase(pos, what.size());
}

// Bidirectional marks (LRM, RLM, ALM) only steer display; they would stand
// between the numbers and their separators.
QString withoutBidiMarks(QString format)
{
    return format.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
}

// Quoted words after the fields ("yyyy 'г'.") and what follows them.
std::string withoutQuotedText(const std::string &format)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '\'') {
            out += format[i];
            continue;
        }
        const size_t close = format.find('\'', i + 1);
        i = close == std::string::npos ? format.size() : close;
        while (i + 1 < format.size() && !isAsciiLetter(format[i + 1]))
            ++i;
    }
    return out;
}

// Blanks that alone separate two fields ("dd/MM yyyy") become the separator, so
// that every field is followed by the same one.
std::string blanksBetweenFieldsAsSeparator(const std::string &format)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == ' ' && !out.empty() && isAsciiLetter(out.back())) {
            size_t next = i;
            while (next < format.size() && format[next] == ' ')
                ++next;
            if (next < format.size() && isAsciiLetter(format[next])) {
                out += '/';
                i = next - 1;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// Numeric fields only, with four-digit years: names would not parse back and
// two-digit years lose their century in logs and records.
std::string dateFormatFromQt(const QString &qtFormat)
{
    std::string format = rewriteRuns(withoutBidiMarks(qtFormat).toStdString(), [](char c, size_t count) {
        if (c == 'y')
            return std::string("yyyy");
        if ((c == 'M' || c == 'd') && count > 2)
            return c == 'M' ? std::string("MM") : std::string();
        return std::string(count, c);
    });
    eraseAll(format, ", ");
    format = trimFormat(withoutQuotedText(format), " ,");
    return blanksBetweenFieldsAsSeparator(format);
}

// The numeric skeleton of a Qt time format: its hour field, the separator that
// follows it (":" when that is a blank or a word), minutes and seconds, and the
// AM/PM marker "tt" where the locale puts it. Time zones and words between the
// fields ("H時mm分ss秒") are left out so that every time reads back.
std::string timeFormatFromQt(const QString &qtFormat)
{
    const std::string format = withoutBidiMarks(qtFormat).toStdString();
    std::string hour;
    std::string separator = ":";
    bool markerBefore = false, markerAfter = false, quoted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '\'') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if ((c == 'h' || c == 'H') && hour.empty()) {
            while (i < format.size() && format[i] == c)
                hour += format[i++];
            if (i < format.size() && !isAsciiLetter(format[i]) && format[i] != ' ' && format[i] != '\'')
                separator = format.substr(i, utf8Length(format, i));
            --i;
        } else if (c == 'A' || c == 'a') {
            (hour.empty() ? markerBefore : markerAfter) = true;
        }
    }
    std::string result = markerBefore ? "tt " : "";
    result += (hour.empty() ? std::string(1, 'H') : hour) + separator + "mm" + separator + "ss";
    if (markerAfter && !markerBefore)
        result += " tt";
    return result;
}

} // namespace

TFormatSettings MakeFormatSettings(const std::string &shortDateFormat,
                                   const std::string &longTimeFormat,
                                   const std::string &numberFormat, const std::string &amText,
                                   const std::string &pmText)
{
    TFormatSettings settings;
    settings.ShortDateFormat = shortDateFormat;
    settings.DateSeparator = firstSeparator(shortDateFormat, "/");
    settings.LongTimeFormat = longTimeFormat;
    settings.TimeSeparator = firstSeparator(longTimeFormat, ":");
    const size_t thousandLength = numberFormat.empty() ? 0 : utf8Length(numberFormat, 0);
    settings.ThousandSeparator = numberFormat.substr(0, thousandLength);
    settings.DecimalSeparator = numberFormat.size() > thousandLength ? numberFormat.substr(thousandLength) : ".";
    settings.TimeAMString = amText;
    settings.TimePMString = pmText;
    return settings;
}

TFormatSettings FormatSettingsFromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return DefaultFormatSettings();
    TFormatSettings settings = MakeFormatSettings(
        dateFormatFromQt(locale.dateFormat(QLocale::ShortFormat)),
        timeFormatFromQt(locale.timeFormat(QLocale::LongFormat)), "", locale.amText().toStdString(),
        locale.pmText().toStdString());
    settings.ThousandSeparator = locale.groupSeparator().toStdString();
    settings.DecimalSeparator = locale.decimalPoint().toStdString();
    return settings;
}

std::string LanguageSetting(const std::string &key, const std::string &lang)
{
    const std::string own = LookupApplicationText(key, lang);
    return own.empty() ? LookupBuiltInText(key, lang) : own;
}

TFormatSettings DefaultFormatSettings()
{
    return MakeFormatSettings(LanguageSetting("dateformat_", "en"), LanguageSetting("timeformat_", "en"),
                              LanguageSetting("numberformat_", "en"), LanguageSetting("am_", "en"),
                              LanguageSetting("pm_", "en"));
}

const TFormatSettings &CurrentFormatSettings()
{
    static const TFormatSettings settings = FormatSettingsFromLocale(QLocale::system());
    return settings;
}

} // namespace qv
