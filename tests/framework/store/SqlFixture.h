#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/Exception.h"

#include <filesystem>
#include <functional>
#include <string>

// Databases for the SQL tests, made and inspected with SQLite directly so the
// code under test never checks itself.
namespace sqlfixture {

// Runs sql on the database file, creating it when missing.
inline void execute(const std::filesystem::path &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char *message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string reason = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << reason;
}

// The rows of a query, each row's columns joined by "," and rows by ";"
// (NULL written as "null").
inline std::string rows(const std::filesystem::path &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string text;
    auto addRow = [](void *out, int count, char **values, char **) {
        auto &all = *static_cast<std::string *>(out);
        if (!all.empty())
            all += ";";
        for (int k = 0; k < count; ++k)
            all += (k ? "," : "") + std::string(values[k] ? values[k] : "null");
        return 0;
    };
    char *message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), addRow, &text, &message);
    EXPECT_EQ(result, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return text;
}

// The message of the qv::Exception that call raises, "no error" when none.
inline std::string errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const qv::Exception &e) {
        return e.what();
    }
    return "no error";
}

} // namespace sqlfixture
