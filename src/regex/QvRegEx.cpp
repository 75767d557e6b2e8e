/*
 * Wraps a shared compiled pattern in a stateful matcher. Settings are only stored until
 * SetMatchPattern compiles them, through the cache unless locale tables are in use. SetSubject
 * loads the text. Match and MatchNext run the engine through ExecMatch, which keeps offsets in
 * matchVector_ and the outcome in lastResult_. When the subject needs a newline convention other
 * than the compiled one, a second compilation of the same pattern is kept and reused. Replacement
 * templates are parsed by CompileFormatPattern and expanded by AppendFormatted against the current
 * subject.
 */
#include "regex/QvRegEx.h"

#include "platform/Exception.h"

#include <algorithm>

namespace qv {

namespace {

using namespace regexbits;

// Engine bit of each set element, indexed by the element.
constexpr uint32_t compileOptionBitOf[] = {
    Anchored, CaseLess, DollarEndOnly, DotAll, Extended, Extra, Multiline, UnGreedy,
    Utf8, NoAutoCapture, NoUtf8Check, AutoCallOut, FirstLine, DupNames, NewLineCr, NewLineLf,
};
// Indexed like TQvRegExMatchOption, so its order must follow that enum. In both tables NewLineCr |
// NewLineLf equals NewLineCrLf, so setting both elements gives CR LF, and bitsToSet of NewLineCrLf
// yields both elements.
constexpr uint32_t matchOptionBitOf[] = {
    Anchored, NotBol, NotEol, NotEmpty, NoUtf8Check, Partial, DfaShortest, DfaRestart,
    NewLineCr, NewLineLf,
};

// The defaults that ResetSettings restores: case-insensitive matching, and "." also matching
// newlines.
constexpr uint32_t defaultCompileOptionBits = CaseLess | DotAll;

// Bits with no entry in the table are dropped, such as NotBol among compile bits. So bits set
// through SetCompileOptionBits can be lost in a round trip through the set form.
template <typename Element, size_t N>
std::set<Element> bitsToSet(uint32_t bits, const uint32_t (&bitOf)[N])
{
    std::set<Element> set;
    for (size_t i = 0; i < N; ++i)
        if (bits & bitOf[i])
            set.insert(static_cast<Element>(i));
    return set;
}

template <typename Element, size_t N>
uint32_t setToBits(const std::set<Element> &set, const uint32_t (&bitOf)[N])
{
    uint32_t bits = 0;
    for (Element e : set)
        bits |= bitOf[e];
    return bits;
}

// Returned by reference when no pattern was compiled, so it must outlive every caller's use.
const std::string emptyText;

// data is the address of the onCallOut_ member, as set in SetOnCallOut. The handler may change
// result, and the engine receives that value; 0 lets matching go on.
int callOutTrampoline(pcre2_callout_block *block, void *data)
{
    int result = 0;
    (*static_cast<TQvRegExCallOutEvent *>(data))(block, result);
    return result;
}

[[noreturn]] void raiseSubStringIndex(int index)
{
    throw Exception("SubString index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

// The match context must exist before ResetSettings runs, because ResetSettings writes the limits
// into it.
TQvRegEx::TQvRegEx()
    : matchContext_(NewMatchContext())
{
    ResetSettings();
    // ResetSettings leaves lastResult_ alone, so its first value is set here.
    lastResult_ = regexresult::NotCompiled;
}

TQvRegEx::~TQvRegEx()
{
    pcre2_maketables_free(nullptr, tables_);
    pcre2_match_context_free(matchContext_);
}

// options_ is assigned directly, not through SetOptions, so tables_ and matchVector_ stay
// untouched; Clear frees them itself.
void TQvRegEx::ResetSettings()
{
    compileOptionBits_ = defaultCompileOptionBits;
    matchOptionBits_ = 0;
    options_ = {poAutoStudy, poCaptureSubstrings};
    matchLimit_ = DefaultRegExLimit;
    matchLimitRecursion_ = DefaultRegExLimit;
    ApplyLimits();
    matchPattern_.clear();
    formatPattern_.clear();
}

// The pattern is set last so that it compiles with the copied compile bits and with any locale
// tables SetOptions has just built. Handlers and the subject are not copied.
void TQvRegEx::Assign(const TQvRegEx &source)
{
    SetFormatPattern(source.formatPattern_);
    compileOptionBits_ = source.compileOptionBits_;
    SetMatchLimit(source.matchLimit_);
    SetMatchLimitRecursion(source.matchLimitRecursion_);
    matchOptionBits_ = source.matchOptionBits_;
    SetOptions(source.options_);
    SetMatchPattern(source.matchPattern_);
}

void TQvRegEx::Clear()
{
    DropCompiled();
    pcre2_maketables_free(nullptr, tables_);
    tables_ = nullptr;
    matchVector_.clear();
    ResetSettings();
}

// The newline variant and the parsed template belong to the old pattern and go with it.
void TQvRegEx::DropCompiled()
{
    compiled_.reset();
    newlineVariant_.reset();
    compiledTemplate_.reset();
    lastResult_ = regexresult::NotCompiled;
}

TQvRegExCompileOptions TQvRegEx::CompileOptions() const
{
    return bitsToSet<TQvRegExCompileOption>(compileOptionBits_, compileOptionBitOf);
}

void TQvRegEx::SetCompileOptions(const TQvRegExCompileOptions &options)
{
    compileOptionBits_ = setToBits(options, compileOptionBitOf);
}

TQvRegExMatchOptions TQvRegEx::MatchOptions() const
{
    return bitsToSet<TQvRegExMatchOption>(matchOptionBits_, matchOptionBitOf);
}

void TQvRegEx::SetMatchOptions(const TQvRegExMatchOptions &options)
{
    matchOptionBits_ = setToBits(options, matchOptionBitOf);
}

void TQvRegEx::SetOptions(const TQvRegExOptions &options)
{
    // The comparison is made before the assignment, so the vector is resized only when
    // poCaptureSubstrings is switched on or off.
    const bool captureChanged = options.count(poCaptureSubstrings) != options_.count(poCaptureSubstrings);
    options_ = options;
    // The engine studies every pattern as it compiles it, so poAutoStudy has
    // nothing left to switch.
    if (captureChanged)
        AllocateMatchVector();
    // Tables are built from the locale current at this call and take effect only at the next
    // SetMatchPattern.
    if (options_.count(poUserLocale) && !tables_)
        tables_ = pcre2_maketables(nullptr);
    else if (!options_.count(poUserLocale) && tables_) {
        pcre2_maketables_free(nullptr, tables_);
        tables_ = nullptr;
    }
}

bool TQvRegEx::SetMatchPattern(const std::string &pattern)
{
    matchPattern_ = pattern;
    DropCompiled();
    // Patterns compiled with locale tables bypass the cache, because the cache key holds no
    // tables.
    compiled_ = tables_ ? CompilePattern(pattern, compileOptionBits_, tables_)
                        : CachedPattern(pattern, compileOptionBits_);
    // On failure compiled_ still holds the error fields that the CompileError methods report, and
    // the match vector is not resized.
    if (!compiled_->code)
        return false;
    AllocateMatchVector();
    return true;
}

int TQvRegEx::CompileErrorCode() const
{
    return compiled_ ? compiled_->errorCode : 0;
}

const std::string &TQvRegEx::CompileErrorText() const
{
    return compiled_ ? compiled_->errorText : emptyText;
}

int TQvRegEx::CompileErrorOffset() const
{
    return compiled_ ? compiled_->errorOffset : 0;
}

void TQvRegEx::SetMatchLimit(int limit)
{
    // An unchanged limit leaves the match context as it is.
    if (limit != matchLimit_) {
        matchLimit_ = limit;
        ApplyLimits();
    }
}

void TQvRegEx::SetMatchLimitRecursion(int limit)
{
    if (limit != matchLimitRecursion_) {
        matchLimitRecursion_ = limit;
        ApplyLimits();
    }
}

void TQvRegEx::ApplyLimits()
{
    pcre2_set_match_limit(matchContext_, static_cast<uint32_t>(matchLimit_));
    pcre2_set_depth_limit(matchContext_, static_cast<uint32_t>(matchLimitRecursion_));
}

// The engine receives the address of onCallOut_, which stays valid because the object can be
// neither copied nor assigned. A null handler removes the callout.
void TQvRegEx::SetOnCallOut(TQvRegExCallOutEvent handler)
{
    onCallOut_ = std::move(handler);
    if (onCallOut_)
        pcre2_set_callout(matchContext_, callOutTrampoline, &onCallOut_);
    else
        pcre2_set_callout(matchContext_, nullptr, nullptr);
}

void TQvRegEx::SetFormatPattern(const std::string &pattern)
{
    // The parsed template is dropped only when the text changes, so setting the same template
    // again keeps it.
    if (pattern != formatPattern_) {
        formatPattern_ = pattern;
        compiledTemplate_.reset();
    }
}

void TQvRegEx::SetSubject(std::string_view subject)
{
    // Assigned, not copied anew: a replacer reuses the room from subject to subject.
    subject_.assign(subject);
    subjectHoldsCrLf_ = HoldsCrLf(subject_);
    subjectCheckedUtf8_ = false;
    // With lastResult_ at NoMatch, a MatchNext before any Match on this subject returns
    // NoSubstring.
    lastResult_ = regexresult::NoMatch;
}

void TQvRegEx::SetCheckedUtf8Subject(std::string_view subject)
{
    SetSubject(subject);
    subjectCheckedUtf8_ = true;
}

std::string TQvRegEx::Version()
{
    PCRE2_UCHAR buffer[64];
    const int length = pcre2_config(PCRE2_CONFIG_VERSION, buffer);
    // pcre2_config counts the terminating zero in the length it returns, so one is taken off.
    return std::string(reinterpret_cast<const char *>(buffer), length > 0 ? length - 1 : 0);
}

void TQvRegEx::AllocateMatchVector()
{
    // Without poCaptureSubstrings the vector is empty. Match then passes a size of 0, and a
    // successful match returns 0.
    matchVector_.resize(options_.count(poCaptureSubstrings) ? OvectorSize() : 0);
}

void TQvRegEx::RequireCompiled() const
{
    if (!compiled_ || !compiled_->code)
        throw Exception("Regular Expression pattern not compiled");
}

uint32_t TQvRegEx::SubjectNewlineBits(uint32_t compileBits, uint32_t matchBits) const
{
    return EffectiveNewlineBits(compileBits, matchBits, subjectHoldsCrLf_);
}

bool TQvRegEx::StepsOverCrLf(uint32_t compileBits, uint32_t matchBits) const
{
    return (compileBits & Multiline) && !(compileBits & DotAll)
           && SubjectNewlineBits(compileBits, matchBits) == NewLineCrLf;
}

const pcre2_code *TQvRegEx::CodeForMatch(uint32_t matchBits)
{
    const uint32_t newline = SubjectNewlineBits(compiled_->optionBits, matchBits);
    // The pattern's own code has the convention of its bits, LF by default.
    const uint32_t compiledWith = EffectiveNewlineBits(compiled_->optionBits, 0, false);
    // Example: a pattern compiled with no newline bits (so LF), a subject holding CR LF and no
    // newline match bits give CR LF here. That differs from LF, so when newlineMatters is set the
    // CR LF variant runs.
    if (newline == compiledWith || !compiled_->newlineMatters)
        return compiled_->code;
    // The variant is reused while the same convention is needed and recompiled when another one
    // is. It starts from the bits the pattern was compiled with, not from compileOptionBits_ as
    // changed since.
    if (!newlineVariant_ || (newlineVariant_->optionBits & NewLineMask) != newline) {
        const uint32_t bits = (compiled_->optionBits & ~NewLineMask) | newline;
        newlineVariant_ = tables_ ? CompilePattern(matchPattern_, bits, tables_)
                                  : CachedPattern(matchPattern_, bits);
    }
    return newlineVariant_->code;
}

bool TQvRegEx::JitGivesTheSameAnswer(uint32_t matchBits) const
{
    // The JIT counts the match limit its own way and knows no depth limit, so a
    // limit set lower than the default could end it elsewhere; callouts and
    // partial matching stay with the interpreter, whose behaviour callers know.
    return matchLimit_ == DefaultRegExLimit && matchLimitRecursion_ == DefaultRegExLimit && !onCallOut_ &&
           !(matchBits & Partial);
}

int TQvRegEx::Match(uint32_t startOffset)
{
    return ExecMatch(startOffset, matchOptionBits_, matchVector_, static_cast<int>(matchVector_.size()));
}

bool TQvRegEx::HoldsMatch() const
{
    // The vector may have been resized to nothing since the match.
    return lastResult_ > 0 && matchVector_.size() >= 2;
}

int TQvRegEx::MatchNext()
{
    if (!HoldsMatch())
        return lastResult_ = regexresult::NoSubstring;
    // The search resumes at the previous match's end. Example: a match ending at 5, with CR and LF
    // at 5 and 6, resumes at 7, so the search never starts between the pair.
    uint32_t start = static_cast<uint32_t>(matchVector_[1]);
    if (StepsOverCrLf(compileOptionBits_, matchOptionBits_) && start + 1 < subject_.size() && subject_[start] == '\r' && subject_[start + 1] == '\n')
        start += 2;
    // NotEmpty rejects empty matches, so an empty previous match at the same offset is not found
    // again.
    return ExecMatch(start, matchOptionBits_ | NotEmpty, matchVector_, static_cast<int>(matchVector_.size()));
}

int TQvRegEx::MatchedStrFirst() const
{
    // The message carries lastResult_, not a substring index.
    if (!HoldsMatch())
        raiseSubStringIndex(lastResult_);
    return matchVector_[0];
}

int TQvRegEx::MatchedStrLength() const
{
    if (!HoldsMatch())
        raiseSubStringIndex(lastResult_);
    return matchVector_[1] - matchVector_[0];
}

int TQvRegEx::GetNamedGroupNumber(const std::string &name) const
{
    RequireCompiled();
    PCRE2_SPTR first = nullptr;
    PCRE2_SPTR last = nullptr;
    // With duplicate names allowed the first group of the name counts.
    const int found = pcre2_substring_nametable_scan(compiled_->code, reinterpret_cast<PCRE2_SPTR>(name.c_str()),
                                                     &first, &last);
    if (found < 0)
        return regexresult::NoSubstring;
    // In the 8-bit library each name table entry starts with the group number in two bytes, high
    // byte first. first points at the first entry for the name.
    return (first[0] << 8) | first[1];
}

uint32_t TQvRegEx::GetCompiledOptionBits() const
{
    RequireCompiled();
    return compiled_->compiledBits;
}

void TQvRegEx::CompileFormatPattern()
{
    RequireCompiled();
    // The group count keeps any "$n" above the pattern's groups literal, and the lambda is called
    // only while the template is built. A new pattern or new template text drops
    // compiledTemplate_, so this must run again before AppendFormatted, which reads it without a
    // check.
    compiledTemplate_ = std::make_unique<FormatTemplate>(
        formatPattern_, static_cast<int>(compiled_->captureCount),
        [this](const std::string &name) { return GetNamedGroupNumber(name); });
}

void TQvRegEx::AppendFormatted(std::string &output, const std::vector<int> &ovector)
{
    for (const FormatTemplate::Token &token : compiledTemplate_->Tokens()) {
        switch (token.kind) {
        case FormatTemplate::Token::Literal:
            output += token.text;
            break;
        case FormatTemplate::Token::Group: {
            // Group n sits at entries 2n and 2n+1, so group 2 is at 4 and 5. An unset group (-1),
            // or one past the vector, appends nothing. The offsets index subject_, so ovector must
            // come from a match on the current subject.
            const size_t index = 2 * static_cast<size_t>(token.group);
            if (index + 1 < ovector.size() && ovector[index] >= 0)
                output.append(subject_, ovector[index], ovector[index + 1] - ovector[index]);
            break;
        }
        case FormatTemplate::Token::Variable: {
            // Without a handler nothing fills "$ident": it stays as written,
            // as "$12" beyond the pattern's groups does (prices in "$USD").
            std::string value;
            bool replace = false;
            if (onFormatVariable_) {
                // replace starts true, so a handler that leaves it alone inserts value, even when
                // value is empty.
                replace = true;
                onFormatVariable_(*this, token.text, value, replace);
            }
            output += replace ? value : "$" + token.text;
            break;
        }
        }
    }
}

TQvCustomPerlRegEx::~TQvCustomPerlRegEx()
{
    pcre2_match_data_free(matchData_);
}

int TQvCustomPerlRegEx::OvectorSize() const
{
    const CompiledPattern *compiled = Compiled();
    // Example: 2 groups give 18 ints; ExecMatch takes 18 / 3 = 6 pairs and fills the first 12
    // entries.
    return compiled && compiled->code ? (static_cast<int>(compiled->captureCount) + 1) * 6 : 0;
}

int TQvCustomPerlRegEx::ExecMatch(uint32_t startOffset, uint32_t options, std::vector<int> &ovector,
                                  int ovectorSize)
{
    if (!Compiled() || !Compiled()->code)
        return lastResult_ = regexresult::NotCompiled;
    uint32_t engineOptions = 0;
    if (!EngineMatchOptions(options, engineOptions))
        return lastResult_ = regexresult::BadOption;
    // The engine's UTF check is skipped only for subjects passed through SetCheckedUtf8Subject.
    if (subjectCheckedUtf8_)
        engineOptions |= PCRE2_NO_UTF_CHECK;
    // Two thirds of the vector hold offset pairs, as the callers size it.
    const uint32_t pairs = static_cast<uint32_t>(std::max(ovectorSize, 0)) / 3;
    // Match data is rebuilt only when the pair count changes, and it keeps at least one pair, so a
    // vector size of 0 still runs the match.
    if (!matchData_ || matchDataPairs_ != std::max(pairs, 1u)) {
        pcre2_match_data_free(matchData_);
        matchDataPairs_ = std::max(pairs, 1u);
        matchData_ = pcre2_match_data_create(matchDataPairs_, nullptr);
    }
    int result = RunMatch(CodeForMatch(options), JitGivesTheSameAnswer(options), subject_, startOffset,
                          engineOptions, matchData_, MatchContext());
    // Offsets are copied for a partial match too, and unset ones become -1. The copy writes 2 ×
    // pairs ints, which the caller's vector holds when ovectorSize is its size.
    if (result >= 0 || result == PCRE2_ERROR_PARTIAL) {
        const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(matchData_);
        for (uint32_t i = 0; i < 2 * pairs; ++i)
            ovector[i] = offsets[i] == PCRE2_UNSET ? -1 : static_cast<int>(offsets[i]);
        if (pairs == 0 && result > 0)
            result = 0; // no room even for the whole match
    }
    // Stored in lastResult_ so that HoldsMatch and MatchNext see this result.
    return lastResult_ = LegacyMatchResult(result);
}

} // namespace qv
