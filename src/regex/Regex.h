#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qv {

struct CompiledPattern;

// The matching and replacing that the rest of the program uses. Patterns are
// compiled case-less (unless said otherwise) with "." matching line breaks too.
// An invalid pattern never raises: it matches nothing and replaces nothing.

// True when the pattern matches anywhere in the subject (unanchored).
bool RegExMatch(const std::string &pattern, const std::string &subject, bool caseLess);
bool RegExMatchCaseLess(const std::string &pattern, const std::string &subject);

// One pattern compiled once for many subjects, as RegExMatch compiles it: a
// file filter tests every file of a scan with the same pattern. Threads may
// share it.
class RegExMatcher {
public:
    RegExMatcher(const std::string &pattern, bool caseLess);

    // The answer RegExMatch(pattern, subject, caseLess) gives.
    bool Matches(std::string_view subject) const;

private:
    std::shared_ptr<const CompiledPattern> compiled_;
};

// Replaces every match of the pattern by the expansion of the replacement
// template ("$1", "$<name>", "\t", ...). When nothing matches, or the pattern is
// invalid, the result is the EMPTY string and count is 0: callers use the result
// only when count > 0.
std::string RegExReplace(const std::string &pattern, const std::string &subject,
                         const std::string &replacement, int &count, bool caseLess,
                         bool unGreedy);

} // namespace qv
