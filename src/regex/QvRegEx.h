#pragma once

#include "regex/CompiledPattern.h"
#include "regex/FormatTemplate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum TQvRegExOption { poAutoStudy, poCaptureSubstrings, poUserLocale };
using TQvRegExOptions = std::set<TQvRegExOption>;

enum TQvRegExCompileOption {
    coAnchored, coCaseLess, coDollarEndOnly, coDotAll, coExtended, coExtra, coMultiline,
    coUnGreedy, coUtf8, coNoAutoCapture, coNoUtf8Check, coAutoCallOut, coFirstLine,
    coDupNames, coNewLineCr, coNewLineLf
};
using TQvRegExCompileOptions = std::set<TQvRegExCompileOption>;

enum TQvRegExMatchOption {
    moAnchored, moNotBol, moNotEol, moNotEmpty, moNoUtf8Check, moPartial, moDfaShortest,
    moDfaRestart, moNewLineCr, moNewLineLf
};
using TQvRegExMatchOptions = std::set<TQvRegExMatchOption>;

class TQvRegEx;
// Asked for each "$ident" of a replacement template; leaving replaceVar true
// inserts varValue, setting it false keeps "$ident" as it stands.
using TQvRegExFormatVariableEvent = std::function<void(TQvRegEx &sender, const std::string &varName,
                                                       std::string &varValue, bool &replaceVar)>;
// The engine's callout; result starts at 0 and is handed back to the engine.
using TQvRegExCallOutEvent = std::function<void(pcre2_callout_block *block, int &result)>;

// One compiled pattern with its options and limits, one subject and one match
// vector. Used by one thread at a time. Results: >= 1 a match (0: the vector was
// too small for all groups), -1 no match, -2 no compiled pattern, -7 MatchNext
// without a previous match; other negatives are engine errors, taken as no match.
class TQvRegEx {
public:
    virtual ~TQvRegEx();
    TQvRegEx(const TQvRegEx &) = delete;
    TQvRegEx &operator=(const TQvRegEx &) = delete;

    // Copies the settings and compiles the source's pattern.
    void Assign(const TQvRegEx &source);
    // Back to the defaults with no pattern; the subject stays.
    virtual void Clear();

    // Options are stored only: set them before MatchPattern.
    uint32_t CompileOptionBits() const { return compileOptionBits_; }
    void SetCompileOptionBits(uint32_t bits) { compileOptionBits_ = bits; }
    TQvRegExCompileOptions CompileOptions() const;
    void SetCompileOptions(const TQvRegExCompileOptions &options);
    uint32_t MatchOptionBits() const { return matchOptionBits_; }
    void SetMatchOptionBits(uint32_t bits) { matchOptionBits_ = bits; }
    TQvRegExMatchOptions MatchOptions() const;
    void SetMatchOptions(const TQvRegExMatchOptions &options);
    TQvRegExOptions Options() const { return options_; }
    void SetOptions(const TQvRegExOptions &options);

    const std::string &MatchPattern() const { return matchPattern_; }
    // Compiles at once; false when the pattern does not compile (nothing raised).
    bool SetMatchPattern(const std::string &pattern);
    int CompileErrorCode() const;
    const std::string &CompileErrorText() const;
    int CompileErrorOffset() const;

    int MatchLimit() const { return matchLimit_; }
    void SetMatchLimit(int limit);
    int MatchLimitRecursion() const { return matchLimitRecursion_; }
    void SetMatchLimitRecursion(int limit);
    void SetOnCallOut(TQvRegExCallOutEvent handler);
    void SetOnFormatVariable(TQvRegExFormatVariableEvent handler) { onFormatVariable_ = std::move(handler); }

    const std::string &FormatPattern() const { return formatPattern_; }
    void SetFormatPattern(const std::string &pattern);

    const std::string &Subject() const { return subject_; }
    void SetSubject(std::string_view subject);
    // A subject the caller found to be valid UTF-8: a pattern in UTF mode
    // then skips the engine's own check, which would read the rest of the
    // subject again at every match of a replace.
    void SetCheckedUtf8Subject(std::string_view subject);

    static std::string Version();
    int LastResult() const { return lastResult_; }

    int Match(uint32_t startOffset);
    // The next non-empty match after the previous one.
    int MatchNext();
    // 0-based byte offset and length of the whole match; raise without one.
    int MatchedStrFirst() const;
    int MatchedStrLength() const;
    // A negative value when the pattern has no group of that name.
    int GetNamedGroupNumber(const std::string &name) const;
    // The options of the compiled pattern, including those set inside it.
    uint32_t GetCompiledOptionBits() const;

    void CompileFormatPattern();
    // Appends the template's expansion for the match held in ovector.
    void AppendFormatted(std::string &output, const std::vector<int> &ovector);

    virtual int ExecMatch(uint32_t startOffset, uint32_t options, std::vector<int> &ovector,
                          int ovectorSize) = 0;
    virtual int OvectorSize() const = 0;

protected:
    TQvRegEx();

    void RequireCompiled() const;
    bool HoldsMatch() const;
    void AllocateMatchVector();
    const CompiledPattern *Compiled() const { return compiled_.get(); }
    // True when the next search after an empty match steps over a CR LF pair
    // whole: multi-line without dot-all, and the subject's lines end in CR LF.
    bool StepsOverCrLf(uint32_t compileBits, uint32_t matchBits) const;
    // The pattern to run for these match bits and the subject: a newline
    // convention other than the one compiled needs the pattern compiled with it.
    const pcre2_code *CodeForMatch(uint32_t matchBits);
    pcre2_match_context *MatchContext() const { return matchContext_; }
    // False where the JIT could answer otherwise than the interpreter.
    bool JitGivesTheSameAnswer(uint32_t matchBits) const;

    std::shared_ptr<const CompiledPattern> compiled_;
    uint32_t compileOptionBits_;
    std::string formatPattern_;
    int matchLimit_;
    int matchLimitRecursion_;
    uint32_t matchOptionBits_;
    std::string matchPattern_;
    TQvRegExOptions options_;
    std::vector<int> matchVector_;
    std::unique_ptr<FormatTemplate> compiledTemplate_;
    std::string subject_;
    bool subjectHoldsCrLf_ = false;
    bool subjectCheckedUtf8_ = false;
    const uint8_t *tables_ = nullptr;
    TQvRegExCallOutEvent onCallOut_;
    TQvRegExFormatVariableEvent onFormatVariable_;
    int lastResult_;

private:
    void ApplyLimits();
    void DropCompiled();
    void ResetSettings();
    // The newline bits these option bits give for the subject held.
    uint32_t SubjectNewlineBits(uint32_t compileBits, uint32_t matchBits) const;

    pcre2_match_context *matchContext_;
    std::shared_ptr<const CompiledPattern> newlineVariant_;
};

// Binds matching to the engine.
class TQvCustomPerlRegEx : public TQvRegEx {
public:
    ~TQvCustomPerlRegEx() override;
    int ExecMatch(uint32_t startOffset, uint32_t options, std::vector<int> &ovector,
                  int ovectorSize) override;
    // (capturing groups + 1) x 6 integers, two thirds of them for offsets.
    int OvectorSize() const override;

protected:
    TQvCustomPerlRegEx() = default;

private:
    pcre2_match_data *matchData_ = nullptr;
    uint32_t matchDataPairs_ = 0;
};

class TQvPerlRegEx : public TQvCustomPerlRegEx {
public:
    TQvPerlRegEx() = default;
};

class TQvRegExReplace : public TQvPerlRegEx {
public:
    // Replaces up to count matches (all when negative) from startOffset on. result
    // becomes the subject with the replacements, or stays empty when nothing
    // matched. Returns the number of replacements.
    int Replace(std::string &result, uint32_t startOffset, int count);
};

} // namespace qv
