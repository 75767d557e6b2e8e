/*
 * Exercises TSqlConnection and TSqlQuery against a temporary SQLite file, which the fixture
 * creates with a table T before each test. Results are inspected through sqlfixture rather than
 * through the code under test. The tests cover which files a connection agrees to open, the
 * one-statement rule for query text, how named parameters are gathered from the text and kept when
 * it changes, and that values are bound with their storage class. A query gets its text from
 * SetSqlText and its values through Params, then runs with ExecSQL, or with Open followed by Next
 * and Column.
 */
#include "framework/store/SqlConnection.h"

#include "SqlFixture.h"
#include "platform/DataFolder.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace qv;
namespace fs = std::filesystem;

namespace {

class SqlConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creating the table also creates shop.db, which matters because a connection refuses a
        // missing file.
        sqlfixture::execute(file, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, PRICE REAL);");
    }

    qvtest::TempDir dir;
    // Declared after dir, so it is initialised from the already created temporary folder.
    fs::path file = dir / "shop.db";
};

} // namespace

TEST_F(SqlConnectionTest, NeverOpensTheRegistryUnderAnyName)
{
    const fs::path registry = DataFolder() / "registry.db";
    // Writing a key gives a registry file to link to and to compare byte for byte at the end.
    Registry::CurrentUser()->CreateKey("SOFTWARE\\Test");
    const std::string before = qvtest::readFile(registry);
    fs::create_symlink(registry, dir / "link.db");
    fs::create_hard_link(registry, dir / "hard.db");
    fs::create_directory_symlink(DataFolder(), dir / "data");
    // Each path reaches the registry database another way: directly, by symbolic or hard link,
    // through a linked folder, as its write-ahead log, or via a ".." step. Every one must be
    // refused with a message naming the registry database.
    for (const fs::path &path : {registry, dir / "link.db", dir / "hard.db", dir / "data" / "registry.db",
                                 DataFolder() / "registry.db-wal", DataFolder() / "sub" / ".." / "registry.db"}) {
        const std::string message = sqlfixture::errorOf([&] { TSqlConnection connection(path); });
        EXPECT_NE(message.find("registry database"), std::string::npos) << path << ": " << message;
    }
    // Unchanged bytes show that none of the refused opens wrote to the registry.
    EXPECT_EQ(qvtest::readFile(registry), before);
}

TEST_F(SqlConnectionTest, RefusesWhatIsNoDatabaseAndCreatesNothing)
{
    // 4096 bytes of 'x' make a file that exists but is not an SQLite database.
    qvtest::writeFile(dir / "notes.db", std::string(4096, 'x'));
    const struct {
        fs::path path;
        const char *reason;
    } cases[] = {
        {dir / "missing.db", "unable to open"},
        {dir / "notes.db", "not a database"},
    };
    for (const auto &c : cases) {
        const std::string message = sqlfixture::errorOf([&] { TSqlConnection connection(c.path); });
        // The message names the path as well as the reason.
        EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    // A refused open must neither create the missing file nor alter the one it rejected.
    EXPECT_FALSE(fs::exists(dir / "missing.db"));
    EXPECT_EQ(qvtest::readFile(dir / "notes.db"), std::string(4096, 'x'));
}

TEST_F(SqlConnectionTest, AttachesNoOtherDatabase)
{
    sqlfixture::execute(dir / "other.db", "CREATE TABLE O (X);");
    TSqlConnection connection(file);
    TSqlQuery query(connection);
    SetSqlText(query, "ATTACH DATABASE :file AS other");
    SetParamValueByName(query.Params, "file", (dir / "other.db").string());
    // ATTACH is refused even for a valid database, so a connection reaches only its own file.
    EXPECT_THROW(query.ExecSQL(), Exception);
}

TEST_F(SqlConnectionTest, ParametersComeFromTheStatement)
{
    TSqlConnection connection(file);
    TSqlQuery query(connection);
    // A repeated :name gives one parameter, while names differing in letter case stay separate
    // entries in the order first seen, three in all.
    SetSqlText(query, "SELECT :name, :NAME, :id, :name");
    ASSERT_EQ(query.Params.size(), 3u);
    EXPECT_EQ(query.Params[0].Name, "name");
    EXPECT_EQ(query.Params[1].Name, "NAME");
    EXPECT_EQ(query.Params[2].Name, "id");

    // Setting by name reaches both spellings; a new text keeps the values of
    // the names it still holds.
    SetParamValueByName(query.Params, "Name", std::string("pear"));
    // Params is rebuilt in the new statement's order, so id now comes first and, never having been
    // set, holds NULL.
    SetSqlText(query, "SELECT :id, :name");
    ASSERT_EQ(query.Params.size(), 2u);
    EXPECT_TRUE(IsSqlNull(query.Params[0].Value));
    EXPECT_EQ(query.Params[1].Value, TSqlValue(std::string("pear")));
    query.Open();
    ASSERT_TRUE(query.Next());
    // An unset parameter binds as NULL.
    EXPECT_TRUE(IsSqlNull(query.Column(0)));
    EXPECT_EQ(query.Column(1), TSqlValue(std::string("pear")));
    EXPECT_FALSE(query.Next());
}

TEST_F(SqlConnectionTest, ExactlyOneStatement)
{
    TSqlConnection connection(file);
    TSqlQuery query(connection);
    // A trailing semicolon and comment still count as one statement. Every refused case below must
    // leave this text in place.
    SetSqlText(query, "SELECT 1; -- counted\n");
    const struct {
        const char *sql;
        const char *reason;
    } refused[] = {
        {"DELETE FROM T; DROP TABLE T", "exactly one statement"},
        {"SELECT 1; SELEKT", "exactly one statement"},
        {"", "exactly one statement"},
        {"SELECT * FROM NOWHERE", "no such table: NOWHERE"},
    };
    for (const auto &c : refused) {
        // Empty text, a second statement (even one that cannot parse) and a missing table are all
        // rejected at SetSqlText, not when the query runs.
        const std::string message = sqlfixture::errorOf([&] { SetSqlText(query, c.sql); });
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.sql << ": " << message;
        // The query keeps its last good statement.
        EXPECT_EQ(query.SqlText(), "SELECT 1; -- counted\n");
    }
    // Only T remains, so the DELETE and DROP in the refused text never ran.
    EXPECT_EQ(sqlfixture::rows(file, "SELECT name FROM sqlite_schema"), "T");
}

TEST_F(SqlConnectionTest, ValuesTravelByStorageClass)
{
    TSqlConnection connection(file);
    TSqlQuery insert(connection);
    SetSqlText(insert, "INSERT INTO T (ID, NAME, PRICE) VALUES (:id, :name, :price)");
    // Quotes and SQL keywords in the name are stored verbatim because values are bound, not
    // spliced into the statement.
    for (auto [id, name, price] : {std::tuple{1, "O'Brien", 1.5}, std::tuple{2, "x\"; DROP TABLE T; --", 0.25}}) {
        SetParamValueByName(insert.Params, "id", std::int64_t{id});
        SetParamValueByName(insert.Params, "name", std::string(name));
        SetParamValueByName(insert.Params, "price", price);
        // ExecSQL returns the number of changed rows, one per insert.
        EXPECT_EQ(insert.ExecSQL(), 1);
    }
    EXPECT_EQ(sqlfixture::rows(file, "SELECT ID, NAME, PRICE FROM T ORDER BY ID"),
              "1,O'Brien,1.5;2,x\"; DROP TABLE T; --,0.25");

    TSqlQuery select(connection);
    SetSqlText(select, "SELECT ID, NAME, PRICE, NULL FROM T WHERE ID = :id");
    SetParamValueByName(select.Params, "id", std::int64_t{1});
    select.Open();
    ASSERT_TRUE(select.Next());
    // The literal NULL counts as a column too.
    EXPECT_EQ(select.ColumnCount(), 4);
    // Each value comes back in the storage class it was stored with: integer, text, real and NULL.
    EXPECT_EQ(select.Column(0), TSqlValue(std::int64_t{1}));
    EXPECT_EQ(select.Column(1), TSqlValue(std::string("O'Brien")));
    EXPECT_EQ(select.Column(2), TSqlValue(1.5));
    EXPECT_TRUE(IsSqlNull(select.Column(3)));
    EXPECT_FALSE(select.Next());
}
