#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class RegistryDatabase;

// The Windows type numbers, as stored in reg_value.type. Values written by
// outside tools may carry other numbers; they are read back unchanged.
enum class RegistryType : int { String = 1, Binary = 3, DWord = 4 };

// One named value of a key. `data` holds the stored bytes: UTF-8 text without a
// terminator for String, raw bytes for Binary, 4 bytes least significant first
// for DWord.
struct RegistryValue {
    std::string name;
    RegistryType type = RegistryType::Binary;
    std::string data;

    static RegistryValue Binary(std::string name, std::string bytes);
    static RegistryValue String(std::string name, std::string text);
    static RegistryValue DWord(std::string name, std::uint32_t number);
    // The number of a DWord value; throws qv::Exception when the value is not a
    // DWord of 4 bytes.
    std::uint32_t AsDWord() const;

    bool operator==(const RegistryValue &) const = default;
};

// The current user's registry hive: keys and values in one SQLite database.
//
// A key is named by its path, components joined by "\" (for example
// SOFTWARE\Tarnovell\Quorvix\Jobs\ABCDEFGHIJKLMNOP). Key and value names compare
// without regard to ASCII case; a key keeps the spelling it was created with.
// A path with an empty component (also a leading or trailing "\") or a NUL byte
// is refused with qv::Exception, as is a value name with a NUL byte.
//
// Every operation is its own transaction, so another process (a run started by
// cron) sees either all or nothing of it; a write waits up to 10 s for another
// writer to finish. Every failure, reading or writing, raises qv::Exception with a
// message that names the database file and the reason. One object may be used
// from several threads at once.
class Registry {
public:
    // Opens (creating when missing) the database file. A file that is not a
    // SQLite database or is damaged, and a file or folder that is read-only (its
    // owner write bit is clear, checked by us because root ignores it), raise
    // qv::Exception naming the file; such a file is left exactly as it was.
    explicit Registry(std::filesystem::path file);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // The hive of this process: registry.db in DataFolder(), opened on first use
    // and shared by all callers (opened anew when the data folder changes).
    static std::shared_ptr<Registry> CurrentUser();

    const std::filesystem::path &File() const;

    // "Open without creating": whether the key exists.
    bool KeyExists(std::string_view path);
    // "Open, creating it": creates the key and every missing ancestor; an
    // existing key is left alone.
    void CreateKey(std::string_view path);
    // Deletes the key with all its sub-keys and their values. False when there
    // was no such key.
    bool DeleteKey(std::string_view path);

    // Names of the direct sub-keys, as created, in case-insensitive name order;
    // the empty path lists the top-level keys. Empty when the key is missing.
    std::vector<std::string> SubKeyNames(std::string_view path);
    // Names of the key's values in case-insensitive name order ("data10" comes
    // before "data2"). Empty when the key is missing.
    std::vector<std::string> ValueNames(std::string_view path);

    // One value; none when the key or the value is missing.
    std::optional<RegistryValue> ReadValue(std::string_view path, std::string_view name);
    // All values of the key in case-insensitive name order, read at one moment:
    // a record saved meanwhile by another process is seen whole, old or new.
    std::vector<RegistryValue> ReadValues(std::string_view path);

    // Writes one value, replacing a value of that name; a missing key is
    // created with its ancestors.
    void WriteValue(std::string_view path, const RegistryValue &value);
    // False when the key or the value was missing.
    bool DeleteValue(std::string_view path, std::string_view name);
    // Removes every value of the key and writes `values` in their place, all in
    // one transaction: a crash leaves either the old or the new set. A missing
    // key is created with its ancestors. Two values with the same name (in any
    // letter case) are refused and nothing changes.
    void ReplaceValues(std::string_view path, const std::vector<RegistryValue> &values);

private:
    std::mutex mutex_;
    std::unique_ptr<RegistryDatabase> db_;
};

} // namespace qv
