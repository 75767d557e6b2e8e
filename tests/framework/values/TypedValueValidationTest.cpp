/*
 * Tests ValidateFieldValue, which checks one text against a required flag, a regex, length limits,
 * a field type and min/max bounds. It returns an empty string when the text passes or one message
 * built from the caption. Rules gathers those arguments with defaults that switch each check off,
 * validate forwards them with English settings and "en", and typed sets only the type and bounds.
 * Further tests cover literal captions, the date hint, the per-language format hints and Hungarian
 * wording.
 */
#include "TypedValueFixtures.h"
#include "framework/values/TypedValueValidation.h"

#include <gtest/gtest.h>

namespace {

using namespace typedfixtures;
using qv::TFieldType;

// -1 turns a length limit off, and an empty minValue or maxValue turns that bound off.
struct Rules {
    bool required = false;
    std::string regex;
    TFieldType type = TFieldType::String;
    int minLength = -1;
    int maxLength = -1;
    std::string minValue;
    std::string maxValue;
};

std::string validate(const std::string &caption, const std::string &value, const Rules &rules,
                     const qv::TFormatSettings &settings = English(), const std::string &lang = "en")
{
    return qv::ValidateFieldValue(caption, value, rules.required, rules.regex, rules.type, rules.minLength,
                                  rules.maxLength, rules.minValue, rules.maxValue, settings, lang);
}

Rules typed(TFieldType type, std::string minValue = "", std::string maxValue = "")
{
    Rules rules;
    rules.type = type;
    rules.minValue = std::move(minValue);
    rules.maxValue = std::move(maxValue);
    return rules;
}

TEST(ValidateFieldValue, MessagesInEnglish)
{
    Rules required;
    required.required = true;
    Rules pattern;
    pattern.regex = "^[a-z]+@[a-z.]+$";
    Rules lengths;
    lengths.minLength = 3;
    lengths.maxLength = 5;
    Rules lettersOnly = lengths;
    lettersOnly.regex = "^[a-z]*$";

    struct Case {
        const char *caption;
        const char *value;
        Rules rules;
        const char *expected;
    };
    // The caption is capitalised. Spaces are trimmed before the required check, and the regex
    // ignores case. Length counts characters, not bytes. An integer type's own range acts as a
    // bound, except Integer, where 3000000000 is not an integer at all. Bounds on String compare
    // by case, so "B" is below "b". A bound that cannot be parsed reports the conversion message
    // with the caption as given.
    const Case cases[] = {
        {"e-mail", "  ", required, "E-mail must be filled."},
        {"e-mail", "  ", Rules{}, ""},
        {"e-mail", " a@b.hu ", pattern, ""},
        {"e-mail", "A@B.HU", pattern, ""},
        {"e-mail", "a@", pattern, "E-mail is invalid."},
        {"name", "ab", lengths, "Name cannot be shorter than 3 characters."},
        {"name", "abcdef", lengths, "Name cannot be longer than 5 characters."},
        {"name", "\xC3\xA1rv\xC3\xADz", lengths, ""}, // five letters, seven bytes
        {"name", "ab1", lettersOnly, "Name is invalid."},
        {"minute", "12a", typed(TFieldType::Integer), "Minute must contain an integer number."},
        {"minute", "1,234", typed(TFieldType::Integer), ""},
        {"minute", "0", typed(TFieldType::Integer, "1", "1439"), "Minute cannot be less than \"1\"."},
        {"minute", "1440", typed(TFieldType::Integer, "1", "1439"), "Minute cannot be more than \"1439\"."},
        {"minute", "1439", typed(TFieldType::Integer, "1", "1439"), ""},
        {"count", "70000", typed(TFieldType::Smallint), "Count cannot be more than \"32767\"."},
        {"count", "-1", typed(TFieldType::Word), "Count cannot be less than \"0\"."},
        {"count", "3000000000", typed(TFieldType::Integer), "Count must contain an integer number."},
        {"count", "5000000000", typed(TFieldType::Largeint), ""},
        {"size", "1.5x", typed(TFieldType::Float), "Size must contain a number."},
        {"size", "2.5", typed(TFieldType::Float, "1", "2"), "Size cannot be more than \"2\"."},
        {"price", "abc", typed(TFieldType::Currency), "Price must contain a number."},
        {"amount", "1.2.3", typed(TFieldType::BCD), "Amount must contain a number."},
        {"flag", "maybe", typed(TFieldType::Boolean), "Flag must contain a logical value."},
        {"flag", "-1", typed(TFieldType::Boolean), ""},
        {"date", "31/1/2024", typed(TFieldType::Date),
         "Date must contain a date in \"m/d/yyyy\" format."},
        {"date", "1/1/2024", typed(TFieldType::Date, "1/1/2024"), ""},
        {"date", "12/31/2023", typed(TFieldType::Date, "1/1/2024"), "Date cannot be less than \"1/1/2024\"."},
        {"time", "25:00", typed(TFieldType::Time), "Time must contain a time in \"h:mm:ss tt\" format."},
        {"start", "x", typed(TFieldType::DateTime),
         "Start must contain a date and time in \"m/d/yyyy h:mm:ss tt\" format."},
        {"start", "x", typed(TFieldType::TimeStamp),
         "Start must contain a date and time in \"m/d/yyyy h:mm:ss tt\" format."},
        {"letter", "B", typed(TFieldType::String, "b"), "Letter cannot be less than \"b\"."},
        {"letter", "c", typed(TFieldType::String, "b", "bz"), "Letter cannot be more than \"bz\"."},
        {"minute", "5", typed(TFieldType::Integer, "one"),
         "Error validating minute ['one' is not a valid integer value]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validate(c.caption, c.value, c.rules), c.expected) << c.caption << " = '" << c.value << "'";
}

TEST(ValidateFieldValue, ACaptionIsNeverTakenForTheMessageArguments)
{
    Rules lengths;
    lengths.minLength = 3;
    // Format directives and ";" in a caption appear in the message unchanged.
    EXPECT_EQ(validate("rate %d %s", "ab", lengths), "Rate %d %s cannot be shorter than 3 characters.");
    EXPECT_EQ(validate("a;b", "ab", lengths), "A;b cannot be shorter than 3 characters.");
}

TEST(ValidateFieldValue, TheDateHintShowsTheLocaleSeparator)
{
    qv::TFormatSettings dotted = English();
    dotted.DateSeparator = ".";
    // The hint writes the format with the settings' DateSeparator in place of "/".
    EXPECT_EQ(validate("date", "x", typed(TFieldType::Date), dotted),
              "Date must contain a date in \"m.d.yyyy\" format.");
}

TEST(FormatHints, UseTheLanguagesLetters)
{
    const auto hungarianLocale = qv::MakeFormatSettings("yyyy. MM. dd.", "H:mm:ss", " ,", "de.", "du.");
    // For "hu" the hint's field letters are replaced by that language's letters, while "en" turns
    // MM and dd into lower case.
    EXPECT_EQ(qv::DateFormatHint(hungarianLocale, "hu"), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9. hh. nn.");
    EXPECT_EQ(qv::DateFormatHint(hungarianLocale, "en"), "yyyy. mm. dd.");
    EXPECT_EQ(qv::TimeFormatHint(hungarianLocale, "hu"), "\xC3\xB3:pp:mm");
    EXPECT_EQ(qv::TimeFormatHint(English(), "en"), "h:mm:ss tt");
}

TEST(ValidateFieldValue, HungarianMessagesStartWithTheArticle)
{
    Rules required;
    required.required = true;
    // Only the form of the message is checked here, not its full text.
    const std::string text = validate("name", "", required, Hungarian(), "hu");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("name"), std::string::npos) << "the caption is translated: " << text;
    // rfind with position 0 only tests whether the text starts with "A ".
    EXPECT_EQ(text.rfind("A ", 0), 0u) << text;
}

} // namespace
