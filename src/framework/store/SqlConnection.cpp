/*
 * Wraps the SQLite C API. TSqlConnection opens an existing file read-write and refuses the
 * registry database; it also sets a busy timeout, forbids ATTACH and turns on foreign keys.
 * TSqlQuery holds one prepared statement on that connection. SetSqlText prepares the text and
 * rebuilds Params from the statement's parameters. Open then binds Params by position and resets
 * the statement, and Next steps through the rows, resetting when it finishes. Every failure is
 * raised as qv::Exception naming the action, the file and SQLite's message.
 */
#include "framework/store/SqlConnection.h"

#include "framework/text/Translation.h"
#include "platform/DataFolder.h"
#include "platform/Exception.h"

#include <sqlite3.h>

namespace qv {

namespace {

// A statement waits up to ten seconds on a lock held by another connection before it fails as
// busy.
constexpr int BusyTimeoutMs = 10'000;
const std::string RegistryFileName = "registry.db";

std::string failure(const std::string &action, const std::filesystem::path &file, const std::string &reason)
{
    return Translate(action) + " " + file.string() + ": " + reason;
}

bool sameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    std::error_code error;
    // With an error code, a missing file or a failed comparison gives false instead of throwing.
    return std::filesystem::equivalent(a, b, error);
}

// The registry database and its -wal, -shm and -journal files, reached by
// their names, through links or by another path to the same file.
bool isRegistryFile(const std::filesystem::path &file)
{
    std::filesystem::path folder;
    try {
        folder = DataFolder();
    } catch (const std::exception &) {
        return false; // no data folder, so no registry in it
    }
    std::error_code error;
    // weakly_canonical resolves links and relative parts. A name in the data folder that starts
    // with the registry name also catches registry.db-wal, -shm and -journal.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (!error && sameFile(resolved.parent_path(), folder) &&
        resolved.filename().string().starts_with(RegistryFileName))
        return true;
    // This fallback covers a failed resolve: equivalent compares file identity, so links and other
    // paths to the database itself are caught too.
    return sameFile(file, folder / RegistryFileName);
}

void bindValue(sqlite3_stmt *stmt, int index, const TSqlValue &value)
{
    if (const auto *number = std::get_if<std::int64_t>(&value))
        sqlite3_bind_int64(stmt, index, *number);
    else if (const auto *real = std::get_if<double>(&value))
        sqlite3_bind_double(stmt, index, *real);
    else if (const auto *text = std::get_if<std::string>(&value))
        sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt, index);
}

std::string columnBytes(sqlite3_stmt *stmt, int index)
{
    // TEXT and BLOB both arrive here as raw bytes. The blob pointer is fetched before the byte
    // count, and an empty value gives a null pointer and so an empty string.
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, index));
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, index))) : std::string();
}

// Whether the text after a statement holds another one; SQLite itself tells,
// so blanks and comments count as nothing.
bool holdsStatement(sqlite3 *db, const char *text)
{
    sqlite3_stmt *stmt = nullptr;
    // Blanks and comments prepare to SQLITE_OK with no statement. Another statement yields one,
    // and broken text yields an error; both count as holding a statement.
    const int result = sqlite3_prepare_v2(db, text, -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    return result != SQLITE_OK || stmt != nullptr;
}

} // namespace

TSqlConnection::TSqlConnection(std::filesystem::path file) : file_(std::move(file))
{
    // This check comes before opening, so the registry file is never touched, not even for
    // reading.
    if (isRegistryFile(file_))
        throw Exception(failure("Cannot open the database", file_, Translate("it is the registry database")));
    // No SQLITE_OPEN_CREATE: a mistyped name must not leave an empty database.
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 leaves db_ null only when it could not allocate a handle. Otherwise the
        // handle exists and must be closed after its message is read.
        if (!db_)
            throw Exception(failure("Cannot open the database", file_, "out of memory"));
        const std::string reason = sqlite3_errmsg(db_);
        sqlite3_close_v2(db_);
        throw Exception(failure("Cannot open the database", file_, reason));
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    // A limit of 0 makes every ATTACH fail, so no statement can reach another database file.
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    // The destructor does not run when the constructor throws, so the handle is closed here
    // instead.
    try {
        checkReadable();
        if (sqlite3_exec(db_, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("Cannot open the database");
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

TSqlConnection::~TSqlConnection()
{
    sqlite3_close_v2(db_);
}

// SQLite reads the file only when a statement needs it; a file that is no
// database is refused here rather than at the first list.
void TSqlConnection::checkReadable()
{
    // Counting the schema forces SQLite to read the file's header, so a file that is no database
    // fails now.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("Cannot open the database");
}

void TSqlConnection::Fail(std::string_view action) const
{
    throw Exception(failure(std::string(action), file_, sqlite3_errmsg(db_)));
}

TSqlQuery::TSqlQuery(TSqlConnection &connection) : connection_(connection) {}

TSqlQuery::~TSqlQuery()
{
    sqlite3_finalize(stmt_);
}

void TSqlQuery::prepare(const std::string &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // Passing the size lets tail point just past the first statement.
    if (sqlite3_prepare_v2(connection_.Handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) !=
        SQLITE_OK)
        connection_.Fail("Cannot run the statement on the database");
    // A null stmt means the text held only blanks or comments.
    if (!stmt || holdsStatement(connection_.Handle(), tail)) {
        sqlite3_finalize(stmt);
        throw Exception(failure("Cannot run the statement on the database", connection_.File(),
                                Translate("the text must hold exactly one statement")));
    }
    // The old statement is finalized only after the new one prepared, so a failing text leaves the
    // query unchanged.
    sqlite3_finalize(stmt_);
    stmt_ = stmt;
    sql_ = sql;
}

void TSqlQuery::bindParams()
{
    // Resetting first lets a statement that is part-way through its rows be bound again. Clearing
    // makes any parameter missing from Params NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // SetSqlText builds Params in parameter-index order, so entry k binds index k + 1.
    for (size_t k = 0; k < Params.size(); ++k)
        bindValue(stmt_, static_cast<int>(k) + 1, Params[k].Value);
}

void TSqlQuery::Open()
{
    if (!stmt_)
        throw Exception(Translate("The query has no statement."));
    bindParams();
}

bool TSqlQuery::Next()
{
    const int result = sqlite3_step(stmt_);
    if (result == SQLITE_ROW)
        return true;
    // Reset at once: a finished statement must not hold its read snapshot.
    sqlite3_reset(stmt_);
    if (result != SQLITE_DONE)
        connection_.Fail("Cannot run the statement on the database");
    return false;
}

int TSqlQuery::ColumnCount() const
{
    return sqlite3_column_count(stmt_);
}

TSqlValue TSqlQuery::Column(int index) const
{
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        // Bracing as std::int64_t selects that alternative of TSqlValue, whatever type
        // sqlite3_int64 is.
        return std::int64_t{sqlite3_column_int64(stmt_, index)};
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, index);
    case SQLITE_NULL:
        return {};
    default:
        return columnBytes(stmt_, index);
    }
}

int TSqlQuery::ExecSQL()
{
    Open();
    while (Next()) {
    }
    // sqlite3_changes counts the rows of the most recent INSERT, UPDATE or DELETE on the
    // connection.
    return sqlite3_changes(connection_.Handle());
}

void SetSqlText(TSqlQuery &query, const std::string &sql)
{
    // Preparing comes first, so if it throws the old Params stay in place.
    query.prepare(sql);
    TSqlParams previous = std::move(query.Params);
    query.Params.clear();
    const int count = sqlite3_bind_parameter_count(query.stmt_);
    // SQLite gives a repeated name a single index, so each name appears once; indexes run from 1
    // to count.
    for (int index = 1; index <= count; ++index) {
        const char *name = sqlite3_bind_parameter_name(query.stmt_, index);
        // The prefix (":", "@", "$" or "?") is no part of the name.
        TSqlParam param;
        // Anonymous "?" parameters have no name and get an empty one, which never takes an old
        // value.
        param.Name = name ? name + 1 : "";
        if (const TSqlParam *old = param.Name.empty() ? nullptr : FindParam(previous, param.Name)) {
            param.DataType = old->DataType;
            param.ParamType = old->ParamType;
            param.Value = old->Value;
        }
        query.Params.push_back(std::move(param));
    }
}

} // namespace qv
