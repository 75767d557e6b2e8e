/*
 * Checks a field's text against a form's rules and returns the first broken rule as a translated
 * message, or empty text. ValidateFieldValue trims the value and handles the empty case.
 * checkValue then applies the regex, the character length, conversion to the field's type and the
 * bounds, in that order. Every message goes through message, which inserts the caption and fills
 * "%d"/"%s" arguments; conversion messages for dates and times show the settings' formats with
 * translated letters from formatHint. Any exception raised while checking becomes a message too,
 * so callers only ever get text.
 */
#include "framework/values/TypedValueValidation.h"

#include "framework/text/Translation.h"
#include "regex/Regex.h"

#include <initializer_list>
#include <utility>

namespace qv {

namespace {

// Stands in for "%" inside the caption while the message's own "%d" and "%s"
// are filled, so a caption can never be taken for them.
const std::string CaptionPercent = "\xEE\x80\x80"; // U+E000, private use

std::string replaceAll(std::string text, const std::string &what, const std::string &with)
{
    // The search resumes after the inserted text, so a replacement that contains what is never
    // replaced again.
    for (size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += with.size())
        text.replace(pos, what.size(), with);
    return text;
}

// Replaces one ASCII letter in either case.
std::string replaceLetter(const std::string &text, char letter, const std::string &with)
{
    // letter must be a lowercase ASCII letter for upper to be its capital.
    const char upper = static_cast<char>(letter - 'a' + 'A');
    std::string out;
    for (const char c : text) {
        // Each letter is replaced on its own, so with the word "x" the run "dd" becomes "xx".
        if (c == letter || c == upper)
            out += with;
        else
            out += c;
    }
    return out;
}

std::string formatHint(std::string format, char placeholder, const std::string &separator,
                       std::initializer_list<std::pair<char, const char *>> letters, const std::string &lang)
{
    // The separator goes in first ("dd/MM/yyyy" with "." becomes "dd.MM.yyyy"), then each letter's
    // translated word; an empty translation leaves that letter as it is.
    format = replaceAll(format, std::string(1, placeholder), separator);
    for (const auto &[letter, key] : letters) {
        const std::string word = LanguageSetting(key, lang.empty() ? CurrentLanguage() : lang);
        if (!word.empty())
            format = replaceLetter(format, letter, word);
    }
    return format;
}

std::string trimmed(const std::string &text)
{
    size_t first = 0, last = text.size();
    // Every byte up to the space, control characters included, counts as blank; UTF-8 bytes lie
    // above it and are kept.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

int characterCount(const std::string &text)
{
    int count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

bool isIntegerType(TFieldType type)
{
    // Only these types get their range as default bounds in checkValue.
    return type == TFieldType::Smallint || type == TFieldType::Integer || type == TFieldType::Word ||
           type == TFieldType::AutoInc || type == TFieldType::Largeint;
}

bool isTypedField(TFieldType type)
{
    // Typed fields are converted and compared by value; all other types get only the regex, length
    // and byte-wise bound checks.
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::Boolean:
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
    case TFieldType::AutoInc:
    case TFieldType::Largeint:
    case TFieldType::TimeStamp:
    case TFieldType::FMTBcd:
        return true;
    default:
        return false;
    }
}

std::pair<const char *, const char *> integerRange(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint:
        return {"-32768", "32767"};
    case TFieldType::Word:
        return {"0", "65535"};
    case TFieldType::Largeint:
        return {"-4611686018427387904", "4611686014132420609"};
    default:
        // Integer, AutoInc and any other type that reaches here use the 32-bit range.
        return {"-2147483648", "2147483647"};
    }
}

// Reads value as its type; throws EConvertError when it is not one.
void parseAs(const std::string &value, TFieldType type, const TFormatSettings &settings)
{
    // The converted value is thrown away; only whether the conversion throws matters. Smallint,
    // Word and AutoInc also go through XStrToInt, so their narrower ranges are enforced by the
    // bounds in checkValue.
    switch (type) {
    case TFieldType::Largeint:
        XStrToInt64(value, settings);
        break;
    case TFieldType::Boolean:
        XStrToBool(value, settings);
        break;
    case TFieldType::Float:
        XStrToFloat(value, settings);
        break;
    case TFieldType::Currency:
        XStrToCurr(value, settings);
        break;
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        XStrToBcd(value, settings);
        break;
    case TFieldType::Date:
        XStrToDate(value, settings);
        break;
    case TFieldType::Time:
        XStrToTime(value, settings);
        break;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        XStrToDateTime(value, settings);
        break;
    default:
        XStrToInt(value, settings);
        break;
    }
}

// The message key for a value that does not convert, and its "%s" arguments.
std::pair<std::string, std::vector<std::string>> parseFailure(TFieldType type, const TFormatSettings &settings,
                                                              const std::string &lang)
{
    switch (type) {
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::FMTBcd:
        return {"%Field% must contain a number.", {}};
    case TFieldType::Boolean:
        return {"%Field% must contain a logical value.", {}};
    case TFieldType::Date:
        return {"%Field% must contain a date in \"%s\" format.", {DateFormatHint(settings, lang)}};
    case TFieldType::Time:
        return {"%Field% must contain a time in \"%s\" format.", {TimeFormatHint(settings, lang)}};
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        // Date-time messages take two arguments: the date hint, then the time hint.
        return {"%Field% must contain a date and time in \"%s %s\" format.",
                {DateFormatHint(settings, lang), TimeFormatHint(settings, lang)}};
    default:
        return {"%Field% must contain an integer number.", {}};
    }
}

// Bounds compare by type; other fields byte by byte, letter case counting.
int compareWithBound(const std::string &value, const std::string &bound, TFieldType type,
                     const TFormatSettings &settings)
{
    if (isTypedField(type))
        return CompareTypedValues(value, bound, type, settings);
    const int c = value.compare(bound);
    // The result is normalised to -1, 0 or 1; in byte order "10" sorts before "9".
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The translated message with the caption as its field, then each "%d" / "%s"
// filled from args in order; inserted texts are not searched again.
std::string message(const std::string &key, const std::string &caption, const std::vector<std::string> &args,
                    const std::string &lang)
{
    const std::string text =
        TranslateFmt(key, {{"field", replaceAll(caption, "%", CaptionPercent)}}, lang);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's') &&
            next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return replaceAll(out, CaptionPercent, "%");
}

// The rules that can meet a value which does not convert; throws when a bound
// does not convert.
std::string checkValue(const std::string &caption, const std::string &value, const std::string &regex,
                       TFieldType type, int minLength, int maxLength, std::string minValue,
                       std::string maxValue, const TFormatSettings &settings, const std::string &lang)
{
    // The regex runs first, so a pattern failure is reported even for a value that would not
    // convert.
    if (!regex.empty() && !RegExMatchCaseLess(regex, value))
        return message("%Field% is invalid.", caption, {}, lang);
    // Lengths are counted in characters of the trimmed text, not in bytes.
    const int length = characterCount(value);
    if (minLength >= 0 && length < minLength)
        return message("%Field% cannot be shorter than %d characters.", caption, {std::to_string(minLength)}, lang);
    if (maxLength >= 0 && length > maxLength)
        return message("%Field% cannot be longer than %d characters.", caption, {std::to_string(maxLength)}, lang);
    if (isTypedField(type)) {
        try {
            // A value that does not convert gets its type's message and never reaches the bound
            // checks.
            parseAs(value, type, settings);
        } catch (const EConvertError &) {
            const auto [key, args] = parseFailure(type, settings, lang);
            return message(key, caption, args, lang);
        }
        if (isIntegerType(type)) {
            const auto [lowest, highest] = integerRange(type);
            // minValue and maxValue are copies, so the defaults can be filled in here; "40000" in
            // a Smallint field then reports that it cannot be more than "32767".
            if (minValue.empty())
                minValue = lowest;
            if (maxValue.empty())
                maxValue = highest;
        }
    }
    if (!minValue.empty() && compareWithBound(value, minValue, type, settings) < 0)
        return message("%Field% cannot be less than \"%s\".", caption, {minValue}, lang);
    if (!maxValue.empty() && compareWithBound(value, maxValue, type, settings) > 0)
        return message("%Field% cannot be more than \"%s\".", caption, {maxValue}, lang);
    return {};
}

} // namespace

std::string DateFormatHint(const TFormatSettings &settings, const std::string &lang)
{
    return formatHint(settings.ShortDateFormat, '/', settings.DateSeparator,
                      {{'y', "datey_"}, {'m', "datem_"}, {'d', "dated_"}}, lang);
}

std::string TimeFormatHint(const TFormatSettings &settings, const std::string &lang)
{
    // 'h' also covers 'H', and 'm' here stands for the minutes of LongTimeFormat.
    return formatHint(settings.LongTimeFormat, ':', settings.TimeSeparator,
                      {{'h', "timeh_"}, {'m', "timem_"}, {'s', "times_"}, {'t', "timet_"}}, lang);
}

std::string ValidateFieldValue(const std::string &caption, const std::string &value, bool required,
                               const std::string &regex, TFieldType type, int minLength, int maxLength,
                               const std::string &minValue, const std::string &maxValue,
                               const TFormatSettings &settings, const std::string &lang)
{
    // Trimming comes before every rule, including required, so "   " counts as empty.
    const std::string text = trimmed(value);
    if (text.empty())
        return required ? message("%Field% must be filled.", caption, {}, lang) : std::string();
    try {
        return checkValue(caption, text, regex, type, minLength, maxLength, minValue, maxValue, settings, lang);
    } catch (const std::exception &e) {
        return TranslateFmt("Error validating %field% [%exception%]",
                            {{"field", caption}, DataParam("exception", e.what())}, lang);
    }
}

} // namespace qv
