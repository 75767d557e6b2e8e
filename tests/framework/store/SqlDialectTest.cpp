/*
 * Checks the process-wide SQL dialect and the text helpers that depend on it: identifier quoting,
 * column aliases and the stored-procedure parameter prefix. It also checks AppendSqlCondition,
 * which builds WHERE and SET fragments. Dialects 1 to 4 are accepted and the starting value is 1.
 * TearDown restores 1, so any test that changes it cannot affect later ones.
 */
#include "framework/store/SqlDialect.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// The dialect is process-wide: every test leaves dialect 1 behind.
class SqlDialectTest : public ::testing::Test {
protected:
    void TearDown() override { SetSqlDialect(1); }
};

} // namespace

TEST_F(SqlDialectTest, QuotesAndAliasesPerDialect)
{
    const struct {
        int dialect;
        const char *quoted;
        const char *quotedWithQuote;
        const char *expression;
        const char *procPrefix;
    } cases[] = {
        {1, "\"NAME\"", "\"A\"\"B]\"", "OBJECT_TABLE.NAME NAME", ""},
        {2, "\"NAME\"", "\"A\"\"B]\"", "OBJECT_TABLE.NAME NAME", "@"},
        {3, "[NAME]", "[A\"B]]]", "OBJECT_TABLE.NAME AS NAME", ""},
        {4, "\"NAME\"", "\"A\"\"B]\"", "OBJECT_TABLE.NAME AS NAME", ""},
    };
    // Dialect 3 quotes with brackets and doubles a ']' inside, while the others use double quotes
    // and double a '"'. Only dialect 2 has a procedure parameter prefix.
    for (const auto &c : cases) {
        SetSqlDialect(c.dialect);
        SCOPED_TRACE(c.dialect);
        EXPECT_EQ(CurrentSqlDialect().Number, c.dialect);
        EXPECT_EQ(QuoteIdentifier("NAME"), c.quoted);
        // A quote inside the name cannot close the identifier.
        EXPECT_EQ(QuoteIdentifier("A\"B]"), c.quotedWithQuote);
        // Dialects 3 and 4 put AS before the alias. With an empty alias every dialect writes the
        // bare table.field.
        EXPECT_EQ(FieldExpression("OBJECT_TABLE", "NAME", "NAME"), c.expression);
        EXPECT_EQ(FieldExpression("T", "F", ""), "T.F");
        EXPECT_EQ(CurrentSqlDialect().ProcParamPrefix, c.procPrefix);
    }
}

TEST_F(SqlDialectTest, StartsAtOneAndRefusesUnknownDialects)
{
    // Depends on TearDown having reset the dialect after any earlier test in this fixture.
    EXPECT_EQ(CurrentSqlDialect().Number, 1);
    SetSqlDialect(3);
    // Each bad number throws and leaves dialect 3 in effect.
    for (int dialect : {0, 5, -1})
        EXPECT_THROW(SetSqlDialect(dialect), Exception) << dialect;
    EXPECT_EQ(CurrentSqlDialect().Number, 3);
}

TEST(SqlCondition, AppendsByKindAndSeparator)
{
    const struct {
        const char *before;
        bool isNull, negate, useOr, forSetList;
        const char *after;
    } cases[] = {
        {"", false, false, false, false, "F = :F"},
        {"", false, true, false, false, "F <> :F"},
        {"", true, false, false, false, "F IS NULL"},
        {"", true, true, false, false, "F IS NOT NULL"},
        {"A = :A", false, false, false, false, "A = :A AND F = :F"},
        {"A = :A", true, false, true, false, "A = :A OR F IS NULL"},
        {"", false, false, false, true, "F = :F"},
        {"A = :A", false, false, false, true, "A = :A, F = :F"},
        // A SET list assigns: no IS, no negation.
        {"A = :A", true, false, false, true, "A = :A, F = NULL"},
        {"A = :A", false, true, true, true, "A = :A, F = :F"},
    };
    for (const auto &c : cases) {
        // Each case starts from its own copy, so whether a separator is added depends only on that
        // case's starting text.
        std::string text = c.before;
        // Non-empty text gets " AND " or " OR " in WHERE mode and ", " in SET mode. In SET mode
        // useOr and negate are ignored and a null becomes "= NULL".
        AppendSqlCondition(text, "F", c.isNull, c.negate, c.useOr, c.forSetList);
        EXPECT_EQ(text, c.after) << c.before << " null " << c.isNull << " negate " << c.negate << " or " << c.useOr
                                 << " set " << c.forSetList;
    }
}
