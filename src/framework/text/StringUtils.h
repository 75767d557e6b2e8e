#pragma once

#include <string>
#include <string_view>

// Small text helpers used all over the program. Texts are UTF-8; positions are
// 1-based byte positions (0 means "not found"). Letter tests, case mapping and
// the case-insensitive tests here are Unicode-aware.
namespace qv {

// A boxed string: the value stored beside names in string lists (field lists,
// defaults, mail body parts).
class TString {
public:
    explicit TString(std::string value = {}) : Value(std::move(value)) {}
    virtual ~TString() = default;

    // AppendWithSeparator on Value.
    virtual void Append(std::string_view item, std::string_view sep, bool force = false);

    std::string Value;
};

// Position of the last occurrence of sub in s (case-sensitive); 0 when none or
// when sub is empty or longer than s.
int LastPos(std::string_view sub, std::string_view s);
// Non-overlapping occurrences of sub in s, left to right; 0 for an empty sub.
int CountOccurrences(std::string_view s, std::string_view sub);

// s with every occurrence of find replaced by replacement, left to right and
// without overlap; count is the number replaced (0 for an empty find). Unless
// caseSensitive, ASCII letters match in either case; other characters match
// only themselves.
std::string ReplaceText(std::string_view s, std::string_view find, std::string_view replacement, bool caseSensitive,
                        int &count);

// Returns the text before the first sep and leaves the text after it in s;
// without sep (or with an empty sep) returns all of s and empties it.
std::string CutFirst(std::string &s, std::string_view sep);
// Returns the text after the last sep and leaves the text before it in s;
// without sep (or with an empty sep) returns all of s and empties it.
std::string CutLast(std::string &s, std::string_view sep);

// s := s + sep + item, with sep only when s was not empty; an empty item is
// ignored unless force is set.
void AppendWithSeparator(std::string &s, std::string_view item, std::string_view sep, bool force = false);

// The text of s from pos (1-based) to its end; all of s for pos below 1.
std::string CopyFrom(std::string_view s, int pos);

// Position of the first character, scanning from the start (step 1) or from the
// end (step -1), whose upper- and lower-case forms differ; 0 when none.
int FindCasedLetter(std::string_view s, int step);
// That character (all of its bytes), empty when none.
std::string CasedLetter(std::string_view s, int step);

// Gives translation the capitalisation pattern of key: the pair (first cased
// letter upper?, last cased letter upper?), a text without cased letters
// counting as (upper, upper). "Save"/"mentés" gives "Mentés", "SAVE" gives
// "MENTÉS"; a translation that already has the key's pattern is kept as it is.
std::string MatchLetterCase(const std::string &translation, const std::string &key);

// Case-insensitive comparison of the first min(length a, length b) characters:
// negative, 0 or positive; -1 when that part is equal and b is longer. So 0
// means a equals b or begins with b.
int CompareStartText(std::string_view a, std::string_view b);

// s with its first character upper- or lower-cased, the rest unchanged.
std::string SetFirstLetterCase(std::string_view s, bool upper);

// Affix helpers; the tests for an existing affix ignore letter case.
std::string EnsurePrefix(std::string_view s, std::string_view prefix);
std::string RemovePrefix(std::string_view s, std::string_view prefix);
std::string EnsureSuffix(std::string_view s, std::string_view suffix);
std::string RemoveSuffix(std::string_view s, std::string_view suffix);

std::string DefaultIfEmpty(std::string_view s, std::string_view defaultValue);

} // namespace qv
