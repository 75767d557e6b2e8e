#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

struct CompiledPattern;
class TQvRegExReplace;

// The matching and replacing that the rest of the program uses. Patterns are
// compiled case-less (unless said otherwise) with "." matching line breaks too.
// Lines end in CR LF in a subject that holds a CR LF pair, else in LF.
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
    std::string pattern_;
    uint32_t bits_;
    std::shared_ptr<const CompiledPattern> compiled_; // for subjects without CR LF
};

// What a replacer's pattern takes as one character of a subject.
enum class RegExUnits {
    // A byte, as RegExReplace has it.
    Bytes,
    // A character of a subject that is valid UTF-8 (the engine's UTF mode, so
    // no match and no empty match's step parts a character; letters of any
    // script then fold their case), a byte of any other subject (Latin-1,
    // binary). A pattern that is no valid UTF-8 itself stays with bytes.
    Utf8Characters,
};

// One pattern and replacement template compiled once for many subjects, as
// RegExReplace compiles them: a rename with a regular-expression destination
// makes every file's new name with the same pattern. It keeps match state from
// call to call, so one thread at a time uses it; give each thread its own.
class RegExReplacer {
public:
    RegExReplacer(const std::string &pattern, const std::string &replacement, bool caseLess, bool unGreedy,
                  RegExUnits units = RegExUnits::Bytes);
    RegExReplacer(RegExReplacer &&) noexcept;
    RegExReplacer &operator=(RegExReplacer &&) noexcept;
    ~RegExReplacer();

    // The answer RegExReplace(pattern, subject, replacement, count, caseLess,
    // unGreedy) gives; nothing of one subject is carried to the next.
    std::string Replace(std::string_view subject, int &count);
    // 0 when the last Replace searched its subject to the end; otherwise the
    // match result (regexresult::MatchLimit, ...) that ended it early, so that
    // its answer holds only the replacements before that point.
    int StoppedBy() const { return stoppedBy_; }

private:
    // The component for subject: the UTF-mode one for UTF-8 text, when asked.
    TQvRegExReplace &componentFor(std::string_view subject);

    std::unique_ptr<TQvRegExReplace> regex_;
    // UTF mode; made at the first subject that needs it, none when the pattern
    // does not compile so.
    std::unique_ptr<TQvRegExReplace> utf8_;
    RegExUnits units_;
    bool utf8Tried_ = false;
    int stoppedBy_ = 0;
};

// The error text for a replace that StoppedBy result: which of the engine's
// limits the pattern reached.
std::string RegExStopText(int result);

// Replaces every match of the pattern by the expansion of the replacement
// template ("$1", "$<name>", "\t", ...). When nothing matches, or the pattern is
// invalid, the result is the EMPTY string and count is 0: callers use the result
// only when count > 0.
std::string RegExReplace(const std::string &pattern, const std::string &subject,
                         const std::string &replacement, int &count, bool caseLess,
                         bool unGreedy);

} // namespace qv
