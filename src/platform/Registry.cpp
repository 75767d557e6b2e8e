/*
 * Keeps a tree of named keys and their named values in the reg_key and reg_value tables of a
 * RegistryDatabase. Each public method checks its path and value name before it takes mutex_, so
 * bad input throws before the database is touched. Each method that writes runs inside one
 * RegistryTransaction. It creates missing ancestors through ensureKey and stores values under the
 * spelling that ensureKey returns. Matching ignores case because of the NOCASE columns, so a
 * lookup in any case finds the row.
 */
#include "platform/Registry.h"

#include "platform/DataFolder.h"
#include "platform/Exception.h"
#include "platform/RegistryDatabase.h"
#include "platform/StringList.h"

#include <algorithm>

namespace qv {

namespace {

constexpr char Separator = '\\';

// Shows each NUL byte as the two characters \0, so the message shows where it was: "A", NUL, "B"
// prints as A\0B.
std::string printable(std::string_view text)
{
    std::string shown;
    for (const char c : text)
        c == '\0' ? shown += "\\0" : shown += c;
    return shown;
}

[[noreturn]] void refusePath(std::string_view path, const char *reason)
{
    throw Exception("Invalid registry key path \"" + printable(path) + "\": " + reason);
}

// The components of a key path; refuses what could never name a key.
std::vector<std::string_view> splitPath(std::string_view path)
{
    if (path.empty())
        refusePath(path, "the path is empty");
    if (path.find('\0') != std::string_view::npos)
        refusePath(path, "it contains a NUL byte");
    std::vector<std::string_view> parts;
    // Trace "A\B": part "A", then start 2 with no separator left gives "B". A leading or trailing
    // "\" (or "\\") yields an empty part and is refused.
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find(Separator, start);
        // When end is npos, end - start is still huge and substr keeps the rest of the path.
        const std::string_view part = path.substr(start, end - start);
        if (part.empty())
            refusePath(path, "it has an empty component");
        parts.push_back(part);
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

void checkValueName(std::string_view name)
{
    if (name.find('\0') != std::string_view::npos)
        throw Exception("Invalid registry value name \"" + printable(name) + "\": it contains a NUL byte");
}

// Checks every name for NUL first, then finds names that differ only in case. Sorting
// case-insensitively puts them side by side, e.g. "Data" and "data", so adjacent_find meets them.
void refuseDuplicateNames(std::string_view path, const std::vector<RegistryValue> &values)
{
    std::vector<std::string_view> names;
    for (const RegistryValue &value : values) {
        checkValueName(value.name);
        names.push_back(value.name);
    }
    std::sort(names.begin(), names.end(),
              [](std::string_view a, std::string_view b) { return CompareTextAscii(a, b) < 0; });
    const auto twin = std::adjacent_find(names.begin(), names.end(), SameTextAscii);
    if (twin != names.end())
        throw Exception("Cannot write the registry key " + std::string(path) + ": the value name \"" +
                        std::string(*twin) + "\" is given twice");
}

// The stored spelling of an existing key's path.
std::optional<std::string> storedPath(RegistryDatabase &db, std::string_view path)
{
    // The path column is NOCASE, so "software" finds the row "SOFTWARE" and returns that spelling.
    RegistryQuery find(db, "SELECT path FROM reg_key WHERE path = ?1");
    find.Text(1, path);
    if (!find.Next())
        return std::nullopt;
    return find.TextAt(0);
}

// Creates the missing keys along the path (inside the caller's transaction);
// returns the stored spelling of the path.
std::string ensureKey(RegistryDatabase &db, std::string_view path)
{
    std::string stored;
    for (const std::string_view name : splitPath(path)) {
        const std::string parent = stored;
        // Builds on the stored spelling of the parent. Trace "a\B" with "A" present: "a" matches,
        // stored becomes "A", and "A\B" is inserted with parent "A".
        stored = parent.empty() ? std::string(name) : parent + Separator + std::string(name);
        if (auto existing = storedPath(db, stored)) {
            stored = *existing;
            continue;
        }
        // A top-level key gets parent "", which is what SubKeyNames queries for the empty path.
        RegistryQuery(db, "INSERT INTO reg_key (path, parent, name) VALUES (?1, ?2, ?3)")
            .Text(1, stored)
            .Text(2, parent)
            .Text(3, name)
            .Run();
    }
    return stored;
}

// keyPath is the stored spelling from ensureKey, so new rows carry the key's own spelling.
void insertValue(RegistryDatabase &db, const std::string &keyPath, const RegistryValue &value)
{
    // An existing value keeps the spelling of its name, as a key does.
    RegistryQuery(db, "INSERT INTO reg_value (key_path, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                      "ON CONFLICT (key_path, name) DO UPDATE SET type = excluded.type, data = excluded.data")
        .Text(1, keyPath)
        .Text(2, value.name)
        .Int(3, static_cast<int>(value.type))
        .Blob(4, value.data)
        .Run();
}

// Collects column 0 of every remaining row.
std::vector<std::string> names(RegistryQuery &query)
{
    std::vector<std::string> found;
    while (query.Next())
        found.push_back(query.TextAt(0));
    return found;
}

RegistryValue valueAt(const RegistryQuery &query)
{
    // The columns must come in the order name, type, data. The type number is cast without a
    // check, so other numbers come back as stored.
    return {query.TextAt(0), static_cast<RegistryType>(query.IntAt(1)), query.BlobAt(2)};
}

} // namespace

RegistryValue RegistryValue::Binary(std::string name, std::string bytes)
{
    return {std::move(name), RegistryType::Binary, std::move(bytes)};
}

RegistryValue RegistryValue::String(std::string name, std::string text)
{
    return {std::move(name), RegistryType::String, std::move(text)};
}

RegistryValue RegistryValue::DWord(std::string name, std::uint32_t number)
{
    // Least significant byte first: 0x12345678 becomes 78 56 34 12.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return {std::move(name), RegistryType::DWord, std::move(bytes)};
}

std::uint32_t RegistryValue::AsDWord() const
{
    if (type != RegistryType::DWord || data.size() != 4)
        throw Exception("The registry value \"" + name + "\" is not a DWORD");
    std::uint32_t number = 0;
    // Starts at data[3], so after four shifts that byte is the most significant: 78 56 34 12 gives
    // 0x12345678.
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<unsigned char>(data[i]);
    return number;
}

Registry::Registry(std::filesystem::path file) : db_(std::make_unique<RegistryDatabase>(std::move(file))) {}

Registry::~Registry() = default;

std::shared_ptr<Registry> Registry::CurrentUser()
{
    static std::mutex mutex;
    static std::shared_ptr<Registry> current;
    // Worked out on every call, outside the lock. A changed data folder opens a new Registry,
    // while earlier holders keep the old one alive through their shared_ptr.
    const std::filesystem::path file = DataFolder() / "registry.db";
    std::lock_guard lock(mutex);
    if (!current || current->File() != file)
        current = std::make_shared<Registry>(file);
    return current;
}

const std::filesystem::path &Registry::File() const
{
    return db_->File();
}

bool Registry::KeyExists(std::string_view path)
{
    // Called only to refuse a bad path; the parts are discarded.
    splitPath(path);
    std::lock_guard lock(mutex_);
    return storedPath(*db_, path).has_value();
}

void Registry::CreateKey(std::string_view path)
{
    splitPath(path);
    std::lock_guard lock(mutex_);
    RegistryTransaction transaction(*db_);
    ensureKey(*db_, path);
    transaction.Commit();
}

bool Registry::DeleteKey(std::string_view path)
{
    splitPath(path);
    std::lock_guard lock(mutex_);
    RegistryTransaction transaction(*db_);
    // Read inside the write transaction, so no other writer can change the key between this check
    // and the deletes.
    const auto stored = storedPath(*db_, path);
    if (!stored)
        return false;
    // The sub-tree is every path from "key\" up to, not including, "key]" (the
    // next character after "\"), which the NOCASE index answers as a range.
    RegistryQuery(*db_, "DELETE FROM reg_value WHERE key_path = ?1 "
                        "OR (key_path >= ?1 || '\\' AND key_path < ?1 || ']')")
        .Text(1, *stored)
        .Run();
    // Removes the key itself and every key below it with the same range as the values.
    RegistryQuery(*db_, "DELETE FROM reg_key WHERE path = ?1 OR (path >= ?1 || '\\' AND path < ?1 || ']')")
        .Text(1, *stored)
        .Run();
    transaction.Commit();
    return true;
}

std::vector<std::string> Registry::SubKeyNames(std::string_view path)
{
    // The empty path is allowed only here; it lists the rows whose parent is "".
    if (!path.empty())
        splitPath(path);
    std::lock_guard lock(mutex_);
    RegistryQuery query(*db_, "SELECT name FROM reg_key WHERE parent = ?1 ORDER BY name COLLATE NOCASE");
    query.Text(1, path);
    return names(query);
}

std::vector<std::string> Registry::ValueNames(std::string_view path)
{
    splitPath(path);
    std::lock_guard lock(mutex_);
    // ORDER BY name follows the column's NOCASE collation, so "data10" sorts before "data2".
    RegistryQuery query(*db_, "SELECT name FROM reg_value WHERE key_path = ?1 ORDER BY name");
    query.Text(1, path);
    return names(query);
}

std::optional<RegistryValue> Registry::ReadValue(std::string_view path, std::string_view name)
{
    splitPath(path);
    checkValueName(name);
    std::lock_guard lock(mutex_);
    RegistryQuery query(*db_, "SELECT name, type, data FROM reg_value WHERE key_path = ?1 AND name = ?2");
    query.Text(1, path).Text(2, name);
    if (!query.Next())
        return std::nullopt;
    return valueAt(query);
}

std::vector<RegistryValue> Registry::ReadValues(std::string_view path)
{
    splitPath(path);
    std::lock_guard lock(mutex_);
    // One statement, so one snapshot of the key.
    RegistryQuery query(*db_, "SELECT name, type, data FROM reg_value WHERE key_path = ?1 ORDER BY name");
    query.Text(1, path);
    std::vector<RegistryValue> values;
    while (query.Next())
        values.push_back(valueAt(query));
    return values;
}

void Registry::WriteValue(std::string_view path, const RegistryValue &value)
{
    splitPath(path);
    checkValueName(value.name);
    std::lock_guard lock(mutex_);
    RegistryTransaction transaction(*db_);
    // ensureKey and the write share one transaction, so a failed write also undoes any keys
    // created for it.
    insertValue(*db_, ensureKey(*db_, path), value);
    transaction.Commit();
}

bool Registry::DeleteValue(std::string_view path, std::string_view name)
{
    splitPath(path);
    checkValueName(name);
    std::lock_guard lock(mutex_);
    RegistryTransaction transaction(*db_);
    // Does not look the key up: with no key or no value nothing matches, Run reports 0 changed
    // rows and the result is false.
    const int deleted = RegistryQuery(*db_, "DELETE FROM reg_value WHERE key_path = ?1 AND name = ?2")
                            .Text(1, path)
                            .Text(2, name)
                            .Run();
    transaction.Commit();
    return deleted > 0;
}

void Registry::ReplaceValues(std::string_view path, const std::vector<RegistryValue> &values)
{
    splitPath(path);
    // Runs before the lock and the transaction, so a duplicate name throws with nothing changed.
    refuseDuplicateNames(path, values);
    std::lock_guard lock(mutex_);
    RegistryTransaction transaction(*db_);
    const std::string stored = ensureKey(*db_, path);
    // Clears the old set under the stored spelling before inserting, so values absent from the new
    // list are gone.
    RegistryQuery(*db_, "DELETE FROM reg_value WHERE key_path = ?1").Text(1, stored).Run();
    for (const RegistryValue &value : values)
        insertValue(*db_, stored, value);
    transaction.Commit();
}

} // namespace qv
