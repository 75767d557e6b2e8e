#pragma once

// The SQLite connection under the registry (used by Registry only): opening with
// the checks that keep a foreign, damaged or read-only file untouched, prepared
// statements and write transactions. Not thread-safe; Registry serialises.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class RegistryDatabase {
public:
    explicit RegistryDatabase(std::filesystem::path file);
    ~RegistryDatabase();
    RegistryDatabase(const RegistryDatabase &) = delete;
    RegistryDatabase &operator=(const RegistryDatabase &) = delete;

    const std::filesystem::path &File() const { return file_; }
    void Exec(const char *sql);
    // The statement for `sql`, prepared once and reset for reuse.
    sqlite3_stmt *Statement(const char *sql);
    // Throws qv::Exception: `action` and the file, then SQLite's reason.
    [[noreturn]] void Fail(std::string_view action) const;

private:
    void open();
    void close();
    void checkIntact();
    void useWal();
    bool hasSchema();
    void createSchema();

    std::filesystem::path file_;
    sqlite3 *db_ = nullptr;
    std::map<std::string, sqlite3_stmt *, std::less<>> statements_;
};

// One bound statement run to completion or row by row; binds are 1-based,
// columns 0-based. Resets the statement when done.
class RegistryQuery {
public:
    RegistryQuery(RegistryDatabase &db, const char *sql);
    ~RegistryQuery();
    RegistryQuery(const RegistryQuery &) = delete;
    RegistryQuery &operator=(const RegistryQuery &) = delete;

    RegistryQuery &Text(int index, std::string_view text);
    RegistryQuery &Blob(int index, std::string_view bytes);
    RegistryQuery &Int(int index, std::int64_t number);
    // True while a row is ready.
    bool Next();
    // Runs to the end; the number of rows changed.
    int Run();
    std::string TextAt(int column) const;
    std::string BlobAt(int column) const;
    std::int64_t IntAt(int column) const;

private:
    RegistryDatabase &db_;
    sqlite3_stmt *stmt_;
};

// BEGIN IMMEDIATE, so that a writer waits for the busy timeout up front instead
// of failing when it upgrades a read; rolled back unless committed.
class RegistryTransaction {
public:
    explicit RegistryTransaction(RegistryDatabase &db);
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction &) = delete;
    RegistryTransaction &operator=(const RegistryTransaction &) = delete;
    void Commit();

private:
    RegistryDatabase &db_;
    bool done_ = false;
};

} // namespace qv
