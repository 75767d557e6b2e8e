/*
 * Tests the free functions over TSqlParams, a vector of named parameters. They cover lookup and
 * setting by a name compared without letter case, turning in/out parameters into outputs, clearing
 * a value, and conversion between user text, typed values and display text by field type under
 * English or Hungarian settings. Setting by name updates every parameter whose name matches
 * ignoring case, and an unknown name is refused with nothing changed. A text that fails to convert
 * throws EConvertError and leaves the parameter as it was.
 */
#include "framework/store/SqlParams.h"

#include "../values/TypedValueFixtures.h"

#include <gtest/gtest.h>

using namespace qv;
using typedfixtures::At;
using typedfixtures::English;
using typedfixtures::Hungarian;

namespace {

TSqlParams namedParams()
{
    TSqlParams params;
    // Both "name" and "Name" are present, so one lookup can find the first and one assignment can
    // update both.
    for (const char *name : {"ID", "name", "Name", "OTHER"})
        params.push_back({name, TFieldType::String, TParamType::Input, std::string("old")});
    return params;
}

} // namespace

TEST(SqlParams, NamesCompareWithoutLetterCase)
{
    TSqlParams params = namedParams();
    ASSERT_NE(FindParam(params, "NAME"), nullptr);
    // FindParam returns the first match, index 1, not index 2.
    EXPECT_EQ(FindParam(params, "NAME"), &params[1]);
    EXPECT_EQ(FindParam(params, "missing"), nullptr);

    SetParamValueByName(params, "NAME", std::int64_t{7});
    const TSqlValue seven = std::int64_t{7}, old = std::string("old");
    EXPECT_EQ(params[0].Value, old);
    EXPECT_EQ(params[1].Value, seven);
    EXPECT_EQ(params[2].Value, seven);
    EXPECT_EQ(params[3].Value, old);
}

TEST(SqlParams, AMisspeltNameIsRefusedAndChangesNothing)
{
    TSqlParams params = namedParams();
    // The name matches none of the parameters, so the call throws before any value is touched.
    EXPECT_THROW(SetParamValueByName(params, "NAMES", std::int64_t{7}), Exception);
    for (const TSqlParam &param : params)
        EXPECT_EQ(param.Value, TSqlValue(std::string("old"))) << param.Name;
}

TEST(SqlParams, InOutBecomesOutputAndClearKeepsTheParameter)
{
    TSqlParams params = {{"A", TFieldType::Integer, TParamType::Input, {}},
                         {"B", TFieldType::Integer, TParamType::InputOutput, {}},
                         {"C", TFieldType::Integer, TParamType::Output, {}},
                         {"D", TFieldType::Integer, TParamType::Result, {}}};
    // Only InputOutput changes; Input, Output and Result keep their kind.
    OutputParamsFromInOut(params);
    EXPECT_EQ(params[0].ParamType, TParamType::Input);
    EXPECT_EQ(params[1].ParamType, TParamType::Output);
    EXPECT_EQ(params[2].ParamType, TParamType::Output);
    EXPECT_EQ(params[3].ParamType, TParamType::Result);

    params[1].Value = std::int64_t{5};
    // ClearParam resets the value to NULL and keeps the name and data type.
    ClearParam(params[1]);
    EXPECT_TRUE(IsSqlNull(params[1].Value));
    EXPECT_EQ(params[1].Name, "B");
    EXPECT_EQ(params[1].DataType, TFieldType::Integer);
}

TEST(SqlParams, TextToValueAndBackByFieldType)
{
    const struct {
        TFieldType type;
        const TFormatSettings &settings;
        const char *text;
        TSqlValue value;
        const char *back;
    } cases[] = {
        {TFieldType::Integer, English(), "1,234", std::int64_t{1234}, "1234"},
        {TFieldType::Smallint, English(), " 12 ", std::int64_t{12}, "12"},
        {TFieldType::Largeint, English(), "9000000000", std::int64_t{9000000000}, "9000000000"},
        {TFieldType::Boolean, English(), "-1", std::int64_t{1}, "-1"},
        {TFieldType::Boolean, English(), "false", std::int64_t{0}, "0"},
        {TFieldType::Float, English(), "1.5", 1.5, "1.5"},
        {TFieldType::Float, Hungarian(), "1,5", 1.5, "1,5"},
        {TFieldType::Currency, English(), "2.25", 2.25, "2.25"},
        // Decimals keep every digit, written with "." for the database.
        {TFieldType::BCD, Hungarian(), "12345678901234567890,10", std::string("12345678901234567890.1"),
         "12345678901234567890.1"},
        {TFieldType::Date, English(), "1/31/2024", At(2024, 1, 31), "1/31/2024"},
        {TFieldType::Date, Hungarian(), "2024.01.31.", At(2024, 1, 31), "2024.01.31."},
        {TFieldType::DateTime, English(), "1/31/2024 6:30:15 PM", At(2024, 1, 31, 18, 30, 15),
         "1/31/2024 6:30:15 PM"},
        {TFieldType::String, English(), "O'Brien; DROP", std::string("O'Brien; DROP"), "O'Brien; DROP"},
        {TFieldType::Integer, English(), "", TSqlValue{}, ""},
        {TFieldType::String, English(), "", TSqlValue{}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TSqlParam param{"P", TFieldType::Unknown, TParamType::Input, {}};
        // The parameter starts as Unknown and takes the given type when conversion succeeds.
        SetParamFromText(param, c.text, c.type, c.settings);
        EXPECT_EQ(param.DataType, c.type);
        // Doubles are compared with a tolerance; every other alternative must match exactly.
        if (const auto *real = std::get_if<double>(&c.value)) {
            ASSERT_TRUE(std::holds_alternative<double>(param.Value));
            EXPECT_NEAR(std::get<double>(param.Value), *real, 1e-9);
        } else {
            EXPECT_EQ(param.Value, c.value);
        }
        // Text back is not always the input: "1,234" comes back as "1234" and "false" as "0", and
        // the BCD value loses its trailing zero.
        EXPECT_EQ(ParamValueToText(param, c.settings), c.back);
    }
}

TEST(SqlParams, ATextThatIsNoValueLeavesTheParameterAlone)
{
    TSqlParam param{"P", TFieldType::String, TParamType::Input, std::string("kept")};
    // Each text fails to convert to its type, so every call must throw.
    for (auto [type, text] : {std::pair{TFieldType::Integer, "12a"}, std::pair{TFieldType::Date, "31/31/2024"},
                              std::pair{TFieldType::Boolean, "perhaps"}}) {
        EXPECT_THROW(SetParamFromText(param, text, type, English()), EConvertError) << text;
        // The failed conversion changed neither the value nor the data type.
        EXPECT_EQ(param.Value, TSqlValue(std::string("kept")));
        EXPECT_EQ(param.DataType, TFieldType::String);
    }
}

// SQLite keeps what it is given, so a column may hold another storage class
// than its declared type.
TEST(SqlParams, DatabaseValuesOfAnyStorageClassAsText)
{
    const struct {
        TSqlValue value;
        TFieldType type;
        const char *text;
    } cases[] = {
        {TSqlValue{}, TFieldType::Integer, ""},
        {std::string("n/a"), TFieldType::Integer, "n/a"},
        {std::int64_t{3}, TFieldType::Float, "3"},
        {std::int64_t{3}, TFieldType::String, "3"},
        {std::int64_t{9000000000}, TFieldType::Unknown, "9000000000"},
        {2.5, TFieldType::String, "2.5"},
        {std::int64_t{45322}, TFieldType::Date, "1/31/2024"},
        {std::int64_t{2}, TFieldType::Boolean, "-1"},
        {0.0, TFieldType::Boolean, "0"},
    };
    // The stored value's storage class wins over the declared type: text stays as it is, and
    // integer 3 prints as "3" even for Float. For Boolean any nonzero prints as -1, and Date shows
    // integer 45322 as 1/31/2024.
    for (const auto &c : cases)
        EXPECT_EQ(FieldValueToText(c.value, c.type, English()), c.text) << c.text;
}
