#pragma once

#include "regex/Regex.h"

#include <string>
#include <string_view>

namespace qv {

// Name masks with "*" (any run of characters, "/" included) and "?" (one
// character), matched through regular expressions. The k-th wildcard of a mask,
// "*" and "?" counted together from the left, becomes capturing group k.

// The regular expression of a mask; wrapped in "^...$" when anchored.
std::string WildcardToRegEx(const std::string &mask, bool anchored);

// The regular expression a name mask is tested with: it fits the texts the
// anchored WildcardToRegEx fits, except those ending in a line break after
// what the mask fits (a name ends at the very end), and holds no groups, since
// only whether it fits counts, and is cheaper for the engine to run.
std::string WildcardMatchRegEx(const std::string &mask);

// A mask must fit the whole text, up to a final line break as "$" allows; a
// regular expression (isRegex) may match anywhere in it. An invalid regular
// expression never matches.
bool WildcardMatch(const std::string &mask, const std::string &text, bool caseSensitive, bool isRegex);
// WildcardMatch for a file or folder name: a mask fits up to the very end, since
// a name may end in a line break.
bool WildcardMatchName(const std::string &mask, const std::string &name, bool caseSensitive, bool isRegex);

// Rewrites what sourceMask matches in subject by newMask: the k-th "*" of newMask
// takes what the k-th "*" of sourceMask matched, the same for "?"; a wildcard
// without a counterpart gives nothing. An empty sourceMask means "*". A "?" is
// one character of UTF-8 text and one byte of any other
// (RegExUnits::Utf8Characters). When the mask does not fit, the result is
// EMPTY and count 0: use it only when count > 0.
std::string WildcardReplace(const std::string &sourceMask, const std::string &newMask,
                            const std::string &subject, bool caseSensitive, bool anchored, bool greedy,
                            int &count);

// WildcardReplace with the masks turned into a pattern once, for many subjects:
// a rename's masks serve every file. One thread at a time, as RegExReplacer.
class WildcardReplacer {
public:
    WildcardReplacer(const std::string &sourceMask, const std::string &newMask, bool caseSensitive, bool anchored,
                     bool greedy);

    // The answer WildcardReplace gives for subject with these masks.
    std::string Replace(std::string_view subject, int &count) { return replacer_.Replace(subject, count); }
    // As RegExReplacer's: the limit that ended the last Replace early, or 0.
    int StoppedBy() const { return replacer_.StoppedBy(); }

private:
    RegExReplacer replacer_;
};

} // namespace qv
