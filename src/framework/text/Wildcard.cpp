#include "framework/text/Wildcard.h"

#include "regex/Regex.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace qv {

namespace {

// Characters with a meaning in patterns and in replacement templates.
bool isMetaCharacter(char c)
{
    return c != '\0' && std::strchr("$()+.[\\]^{|}", c) != nullptr;
}

// "?" is one character of a UTF-8 name in a byte-mode search: a byte that
// does not continue a sequence with the continuation bytes after it. A bare
// "." would take half of an "é", so "?.txt" would miss "é.txt".
const char *const oneCharacter = "[^\\x80-\\xBF][\\x80-\\xBF]*";
// "?" where the engine matches characters of UTF-8 text and bytes of other
// text (Latin-1, where a byte is a character).
const char *const anyCharacter = ".";

// Appends the pattern of each character of mask, "?" as question; with groups,
// every wildcard is a capturing group, for replacements to refer to.
void appendMaskPattern(std::string &pattern, std::string_view mask, bool groups, const char *question)
{
    for (char c : mask) {
        if (c == '*' || c == '?') {
            const char *wildcard = c == '*' ? ".*" : question;
            pattern += groups ? "(" + std::string(wildcard) + ")" : std::string(wildcard);
        } else {
            if (isMetaCharacter(c))
                pattern += '\\';
            pattern += c;
        }
    }
}

// The pattern of a mask whose wildcards are groups, "?" as question.
std::string groupPattern(const std::string &mask, bool anchored, const char *question)
{
    std::string pattern = anchored ? "^" : "";
    appendMaskPattern(pattern, mask, true, question);
    return anchored ? pattern + '$' : pattern;
}

struct WildcardGroups {
    std::vector<int> stars;     // group numbers of the "*" wildcards, left to right
    std::vector<int> questions; // the same for "?"
};

WildcardGroups numberWildcards(const std::string &mask)
{
    WildcardGroups groups;
    int number = 0;
    for (char c : mask) {
        if (c == '*')
            groups.stars.push_back(++number);
        else if (c == '?')
            groups.questions.push_back(++number);
    }
    return groups;
}

// The replacement template of newMask: its wildcards refer to the source groups,
// everything else is literal text.
std::string replacementTemplate(const std::string &newMask, const WildcardGroups &source)
{
    std::string result;
    size_t stars = 0;
    size_t questions = 0;
    // Tracks the template, not the mask: a wildcard without a source group adds
    // nothing, and a digit after it must still not extend the previous reference.
    bool endsInReference = false;
    for (char c : newMask) {
        if (c == '*' || c == '?') {
            const std::vector<int> &groups = c == '*' ? source.stars : source.questions;
            size_t &used = c == '*' ? stars : questions;
            if (used < groups.size()) {
                result += '$' + std::to_string(groups[used]);
                endsInReference = true;
            }
            ++used;
            continue;
        }
        if (isMetaCharacter(c) || (endsInReference && c >= '0' && c <= '9'))
            result += '\\';
        result += c;
        endsInReference = false;
    }
    return result;
}

} // namespace

std::string WildcardToRegEx(const std::string &mask, bool anchored)
{
    return groupPattern(mask, anchored, oneCharacter);
}

std::string WildcardMatchRegEx(const std::string &mask)
{
    // "^.*" followed by anything fits exactly where an unanchored search of
    // the rest does ("." takes line breaks too), without the engine stepping
    // back through the whole text. A name has no lines: "(*LF)" keeps such a
    // search from stepping over a CR LF pair as it does under CR LF lines,
    // which would skip an LF that "?" fits; and "\z", unlike "$", leaves no
    // final line break over (a Linux name may end in one).
    const size_t stars = std::min(mask.find_first_not_of('*'), mask.size());
    std::string pattern = stars == 0 ? "(*LF)^" : "(*LF)";
    appendMaskPattern(pattern, std::string_view(mask).substr(stars), false, oneCharacter);
    return pattern + "\\z";
}

bool WildcardMatch(const std::string &mask, const std::string &text, bool caseSensitive, bool isRegex)
{
    // Anchored, so no search steps over a CR LF pair; "$" lets the mask leave
    // out the line break that ends a text's last line (a mail body's).
    return RegExMatch(isRegex ? mask : WildcardToRegEx(mask, true), text, !caseSensitive);
}

bool WildcardMatchName(const std::string &mask, const std::string &name, bool caseSensitive, bool isRegex)
{
    return RegExMatch(isRegex ? mask : WildcardMatchRegEx(mask), name, !caseSensitive);
}

namespace {

RegExReplacer maskReplacer(const std::string &sourceMask, const std::string &newMask, bool caseSensitive,
                           bool anchored, bool greedy)
{
    const std::string mask = sourceMask.empty() ? "*" : sourceMask;
    // A replace matches characters: with "?" as oneCharacter, an ungreedy
    // replace would make its "*" lazy and take the first byte of "é" alone.
    return RegExReplacer(groupPattern(mask, anchored, anyCharacter),
                         replacementTemplate(newMask, numberWildcards(mask)),
                         !caseSensitive, !greedy, RegExUnits::Utf8Characters);
}

} // namespace

WildcardReplacer::WildcardReplacer(const std::string &sourceMask, const std::string &newMask, bool caseSensitive,
                                   bool anchored, bool greedy)
    : replacer_(maskReplacer(sourceMask, newMask, caseSensitive, anchored, greedy))
{
}

std::string WildcardReplace(const std::string &sourceMask, const std::string &newMask,
                            const std::string &subject, bool caseSensitive, bool anchored, bool greedy,
                            int &count)
{
    return WildcardReplacer(sourceMask, newMask, caseSensitive, anchored, greedy).Replace(subject, count);
}

} // namespace qv
