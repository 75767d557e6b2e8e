/*
 * Stores each language's lines in insertion order beside a map from case-folded key to the first
 * line holding it, and answers lookups by folding the key the same way. A language list pairs
 * codes with owned tables and finds one by a linear, case-folded comparison, adding an empty table
 * on demand.
 */
#include "framework/text/TranslationTable.h"

#include <QString>

#include <algorithm>

namespace qv {

namespace {

std::string Folded(std::string_view text)
{
    // Folding changes no ASCII character but A-Z; keys are mostly ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(text);
        for (char &c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    // Other text gets Unicode case folding, so "Á" and "á" give the same key.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toStdString();
}

} // namespace

void TTranslationTable::Reserve(std::size_t lines)
{
    lines_.reserve(lines);
    firstLine_.reserve(lines);
}

void TTranslationTable::Add(std::string_view key, std::string_view value)
{
    lines_.push_back({std::string(key), std::string(value)});
    // try_emplace keeps the first index, so a later line with an equal folded key stays in Lines
    // but is never returned by Lookup.
    firstLine_.try_emplace(Folded(key), lines_.size() - 1);
}

void TTranslationTable::AddLine(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        Add(line, {});
    else
        Add(line.substr(0, eq), line.substr(eq + 1));
}

std::string TTranslationTable::Lookup(std::string_view key) const
{
    const auto it = firstLine_.find(Folded(key));
    // An empty value comes back as empty, the same as a missing key.
    return it == firstLine_.end() ? std::string() : lines_[it->second].value;
}

TTranslationTable &TLanguageList::Language(std::string_view code)
{
    if (const TTranslationTable *found = Find(code))
        return const_cast<TTranslationTable &>(*found); // Find only spares us a second loop
    // Tables live behind unique_ptr, so references returned earlier stay valid when the vector
    // reallocates.
    languages_.emplace_back(std::string(code), std::make_unique<TTranslationTable>());
    return *languages_.back().second;
}

const TTranslationTable *TLanguageList::Find(std::string_view code) const
{
    for (const auto &[name, table] : languages_)
        if (Folded(name) == Folded(code))
            return table.get();
    return nullptr;
}

std::string TLanguageList::Lookup(std::string_view key, std::string_view lang) const
{
    const TTranslationTable *table = Find(lang);
    return table ? table->Lookup(key) : std::string();
}

} // namespace qv
