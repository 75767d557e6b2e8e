#pragma once

#include "framework/store/SqlParams.h"

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// A connection to an SQLite database file that exists already. It never opens
// the registry database (nor its journal files), under whatever name or link,
// and attaches no other database, so no statement run through it can reach the
// registry. Foreign keys are enforced. One thread at a time.
class TSqlConnection {
public:
    // Raises qv::Exception naming the file and the reason when the file is
    // missing, is no SQLite database or is the registry database.
    explicit TSqlConnection(std::filesystem::path file);
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    const std::filesystem::path &File() const { return file_; }
    sqlite3 *Handle() const { return db_; }
    // Raises qv::Exception: the action, the file, then SQLite's reason.
    [[noreturn]] void Fail(std::string_view action) const;

private:
    void checkReadable();

    std::filesystem::path file_;
    sqlite3 *db_ = nullptr;
};

// One statement with its parameters, named as the statement names them (the
// ":" left off). Params holds one entry per distinct name, in order of first
// appearance; their values are bound when the statement runs.
class TSqlQuery {
public:
    explicit TSqlQuery(TSqlConnection &connection);
    ~TSqlQuery();
    TSqlQuery(const TSqlQuery &) = delete;
    TSqlQuery &operator=(const TSqlQuery &) = delete;

    const std::string &SqlText() const { return sql_; }
    // Binds Params and starts the statement from its beginning.
    void Open();
    // The next row of an open statement; false after the last one.
    bool Next();
    int ColumnCount() const;
    TSqlValue Column(int index) const;
    // Runs the statement to its end; the number of rows it changed.
    int ExecSQL();

    TSqlParams Params;

private:
    friend void SetSqlText(TSqlQuery &query, const std::string &sql);
    void prepare(const std::string &sql);
    void bindParams();

    TSqlConnection &connection_;
    sqlite3_stmt *stmt_ = nullptr;
    std::string sql_;
};

// Gives the query a new statement (exactly one; raises qv::Exception with the
// database's reason for a faulty one or for more than one) and builds its
// parameters from it; a parameter whose name it had before keeps its value.
void SetSqlText(TSqlQuery &query, const std::string &sql);

} // namespace qv
