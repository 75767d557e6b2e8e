#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// One language's translation table: "key=value" lines in order. Keys are found
// without regard to letter case (Unicode-aware) and the first line with a key
// wins; a missing key and an empty value both mean "no translation".
class TTranslationTable {
public:
    struct Line {
        std::string key;
        std::string value;
    };

    // Room for lines lines in all, so a table filled at once grows once.
    void Reserve(std::size_t lines);
    void Add(std::string_view key, std::string_view value);
    // Splits at the first "="; a line without one is a key with an empty value.
    void AddLine(std::string_view line);

    std::string Lookup(std::string_view key) const;

    const std::vector<Line> &Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }

private:
    std::vector<Line> lines_;
    std::unordered_map<std::string, size_t> firstLine_; // folded key -> index in lines_
};

// Language codes, compared without regard to letter case, each owning a table.
class TLanguageList {
public:
    // The table of a language, added (empty) when it is not in the list yet.
    TTranslationTable &Language(std::string_view code);
    // The table of a language, or nullptr.
    const TTranslationTable *Find(std::string_view code) const;

    // The value of key in lang's table; empty when the language or key is missing.
    std::string Lookup(std::string_view key, std::string_view lang) const;

private:
    std::vector<std::pair<std::string, std::unique_ptr<TTranslationTable>>> languages_;
};

} // namespace qv
