#include "platform/RegistryDatabase.h"

#include "platform/Exception.h"

#include <chrono>
#include <cstdlib>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace qv {

namespace {

constexpr int BusyTimeoutMs = 10'000;

// The layout outside tools rely on; never change it.
constexpr const char *Schema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE IF NOT EXISTS reg_key (
  path   TEXT PRIMARY KEY COLLATE NOCASE,
  parent TEXT NOT NULL COLLATE NOCASE,
  name   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS reg_key_parent ON reg_key(parent);
CREATE TABLE IF NOT EXISTS reg_value (
  key_path TEXT NOT NULL COLLATE NOCASE,
  name     TEXT NOT NULL COLLATE NOCASE,
  type     INTEGER NOT NULL,
  data     BLOB NOT NULL,
  PRIMARY KEY (key_path, name)
);
COMMIT;
)sql";

std::string openError(const std::filesystem::path &file, const std::string &reason)
{
    return "Cannot open the registry database " + file.string() + ": " + reason;
}

bool ownerMayWrite(const std::filesystem::path &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR);
}

// Root ignores permission bits, so a read-only file or folder is refused here
// rather than left to the system; SQLite also needs the folder for its -wal and
// -shm files.
void refuseReadOnly(const std::filesystem::path &file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (!ownerMayWrite(folder))
        throw Exception(openError(file, "the folder " + folder.string() + " is read-only"));
    if (!ownerMayWrite(file))
        throw Exception(openError(file, "the file is read-only"));
}

// The hive holds the accounts' passwords under a cipher anyone can undo: it
// is for the user alone. SQLite gives the -wal and -shm files the mode of the
// database, so a new file is made with that mode before SQLite opens it. A
// failure is left to SQLite's open, which says why.
void createPrivately(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// A hive left readable by others (by an earlier version) is narrowed, with
// the companions SQLite made from it. Where that is not allowed (another
// user's file) the hive still opens.
void narrowToOwner(const std::filesystem::path &file)
{
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const std::string path = file.string() + suffix;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077))
            ::chmod(path.c_str(), 0600);
    }
}

} // namespace

RegistryDatabase::RegistryDatabase(std::filesystem::path file) : file_(std::move(file))
{
    refuseReadOnly(file_);
    createPrivately(file_);
    try {
        open();
        // Before anything that could write: switching to WAL rewrites the header.
        checkIntact();
        // Only a hive of ours: a foreign or damaged file is left as it was.
        narrowToOwner(file_);
        // WAL lets the windowed program and cron runs read while one writes;
        // NORMAL keeps every commit atomic and loses at most the latest ones on
        // power loss, never the file.
        useWal();
        Exec("PRAGMA synchronous=NORMAL");
        createSchema();
    } catch (...) {
        close();
        throw;
    }
}

RegistryDatabase::~RegistryDatabase()
{
    close();
}

void RegistryDatabase::close()
{
    for (auto &[sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void RegistryDatabase::open()
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        if (!db_)
            throw Exception(openError(file_, "out of memory"));
        Fail("Cannot open the registry database");
    }
    // SQLite falls back to reading a file it may not write; we want the reason now.
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw Exception(openError(file_, "the file is read-only"));
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
}

void RegistryDatabase::checkIntact()
{
    std::string verdict = "ok";
    auto firstRow = [](void *out, int, char **row, char **) {
        *static_cast<std::string *>(out) = row[0] ? row[0] : "";
        return 1; // one finding is enough
    };
    const int result = sqlite3_exec(db_, "PRAGMA quick_check(1)", firstRow, &verdict, nullptr);
    if (verdict == "ok" && (result == SQLITE_OK || result == SQLITE_ABORT))
        return;
    if (result == SQLITE_NOTADB)
        throw Exception(openError(file_, "the file is not a SQLite database"));
    if (result == SQLITE_CORRUPT)
        verdict = sqlite3_errmsg(db_);
    else if (result != SQLITE_ABORT)
        Fail("Cannot open the registry database");
    throw Exception(openError(file_, "the file is damaged (" + verdict + ")"));
}

// Switching a fresh hive to WAL needs an exclusive lock that SQLite does not wait
// for, so a second process opening it at the same moment waits here instead.
void RegistryDatabase::useWal()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
    for (;;) {
        const int result = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            return;
        if (result != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            Fail("Cannot open the registry database");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool RegistryDatabase::hasSchema()
{
    int found = 0;
    auto count = [](void *out, int, char **row, char **) {
        *static_cast<int *>(out) = row[0] ? std::atoi(row[0]) : 0;
        return 0;
    };
    const char *sql = "SELECT count(*) FROM sqlite_master "
                      "WHERE name IN ('reg_key', 'reg_key_parent', 'reg_value')";
    if (sqlite3_exec(db_, sql, count, &found, nullptr) != SQLITE_OK)
        Fail("Cannot open the registry database");
    return found == 3;
}

// Only a hive without its tables takes the write lock here: an open that
// wrote every time could not start while another process holds a write
// transaction, though WAL lets it read all the same.
void RegistryDatabase::createSchema()
{
    if (hasSchema())
        return;
    char *message = nullptr;
    if (sqlite3_exec(db_, Schema, nullptr, nullptr, &message) == SQLITE_OK)
        return;
    const std::string reason = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw Exception(openError(file_, reason));
}

void RegistryDatabase::Exec(const char *sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("Cannot write the registry database");
}

sqlite3_stmt *RegistryDatabase::Statement(const char *sql)
{
    if (auto found = statements_.find(sql); found != statements_.end())
        return found->second;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        Fail("Cannot read the registry database");
    statements_.emplace(sql, stmt);
    return stmt;
}

void RegistryDatabase::Fail(std::string_view action) const
{
    throw Exception(std::string(action) + " " + file_.string() + ": " + sqlite3_errmsg(db_));
}

RegistryQuery::RegistryQuery(RegistryDatabase &db, const char *sql) : db_(db), stmt_(db.Statement(sql)) {}

RegistryQuery::~RegistryQuery()
{
    // A statement left unreset would hold its read snapshot open.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

RegistryQuery &RegistryQuery::Text(int index, std::string_view text)
{
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

RegistryQuery &RegistryQuery::Blob(int index, std::string_view bytes)
{
    // A zero-length blob, not NULL: the data column is NOT NULL.
    sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

RegistryQuery &RegistryQuery::Int(int index, std::int64_t number)
{
    sqlite3_bind_int64(stmt_, index, number);
    return *this;
}

bool RegistryQuery::Next()
{
    switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        db_.Fail(sqlite3_stmt_readonly(stmt_) ? "Cannot read the registry database"
                                              : "Cannot write the registry database");
    }
}

int RegistryQuery::Run()
{
    while (Next()) {
    }
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

std::string RegistryQuery::TextAt(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::string RegistryQuery::BlobAt(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
    return bytes ? std::string(bytes, sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::int64_t RegistryQuery::IntAt(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

RegistryTransaction::RegistryTransaction(RegistryDatabase &db) : db_(db)
{
    db_.Exec("BEGIN IMMEDIATE");
}

RegistryTransaction::~RegistryTransaction()
{
    if (!done_) {
        try {
            db_.Exec("ROLLBACK");
        } catch (const Exception &) {
            // The transaction is gone already (SQLite rolls back on some errors).
        }
    }
}

void RegistryTransaction::Commit()
{
    db_.Exec("COMMIT");
    done_ = true;
}

} // namespace qv
