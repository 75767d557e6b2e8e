#include "regex/Regex.h"

#include "regex/CompiledPattern.h"
#include "regex/QvRegEx.h"
#include "platform/Utf8Text.h"

namespace qv {

namespace {

// The component's defaults (case-less, "." matching line breaks), with case-less
// as asked.
uint32_t compileBits(bool caseLess, bool unGreedy)
{
    uint32_t bits = regexbits::DotAll;
    if (caseLess)
        bits |= regexbits::CaseLess;
    if (unGreedy)
        bits |= regexbits::UnGreedy;
    return bits;
}

// Per-thread engine state for RegExMatch: filters call it once per file, so it
// must not allocate per call.
struct MatchScratch {
    pcre2_match_context *context = NewMatchContext();
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    ~MatchScratch()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
    }
};

bool matches(const CompiledPattern &compiled, std::string_view subject)
{
    if (!compiled.code)
        return false;
    thread_local MatchScratch scratch;
    // A result of 0 (groups beyond the one pair asked for) is still a match.
    return RunPlainMatch(compiled, subject, scratch.data, scratch.context) >= 0;
}

// Matches with compiled (the code for LF line ends) or, where the convention
// matters and the subject holds CR LF, with the CR LF variant: only such
// subjects look the variant up.
bool matchesWithLineEnds(const CompiledPattern &compiled, const std::string &pattern, uint32_t bits,
                         std::string_view subject)
{
    if (!compiled.newlineMatters || !HoldsCrLf(subject)) [[likely]]
        return matches(compiled, subject);
    return matches(*CachedPattern(pattern, bits | regexbits::NewLineCrLf), subject);
}

} // namespace

RegExMatcher::RegExMatcher(const std::string &pattern, bool caseLess)
    : pattern_(pattern), bits_(compileBits(caseLess, false)), compiled_(CachedPattern(pattern, bits_))
{
}

bool RegExMatcher::Matches(std::string_view subject) const
{
    return matchesWithLineEnds(*compiled_, pattern_, bits_, subject);
}

bool RegExMatch(const std::string &pattern, const std::string &subject, bool caseLess)
{
    const uint32_t bits = compileBits(caseLess, false);
    return matchesWithLineEnds(*CachedPattern(pattern, bits), pattern, bits, subject);
}

bool RegExMatchCaseLess(const std::string &pattern, const std::string &subject)
{
    return RegExMatch(pattern, subject, true);
}

RegExReplacer::RegExReplacer(const std::string &pattern, const std::string &replacement, bool caseLess,
                             bool unGreedy, RegExUnits units)
    : regex_(std::make_unique<TQvRegExReplace>()), units_(units)
{
    regex_->SetCompileOptionBits(compileBits(caseLess, unGreedy));
    // An invalid pattern leaves nothing compiled, and Replace then replaces nothing.
    regex_->SetMatchPattern(pattern);
    regex_->SetFormatPattern(replacement);
}

RegExReplacer::RegExReplacer(RegExReplacer &&) noexcept = default;
RegExReplacer &RegExReplacer::operator=(RegExReplacer &&) noexcept = default;
RegExReplacer::~RegExReplacer() = default;

TQvRegExReplace &RegExReplacer::componentFor(std::string_view subject)
{
    // Bytes and characters are the same in ASCII text, which the faster
    // byte-mode code serves.
    if (units_ == RegExUnits::Bytes || ClassifyTextBytes(subject) != TextBytes::Utf8) {
        regex_->SetSubject(subject);
        return *regex_;
    }
    if (!utf8Tried_) {
        utf8Tried_ = true;
        auto utf8 = std::make_unique<TQvRegExReplace>();
        utf8->SetCompileOptionBits(regex_->CompileOptionBits() | regexbits::Utf8);
        utf8->SetFormatPattern(regex_->FormatPattern());
        if (utf8->SetMatchPattern(regex_->MatchPattern()))
            utf8_ = std::move(utf8);
    }
    TQvRegExReplace &component = utf8_ ? *utf8_ : *regex_;
    component.SetCheckedUtf8Subject(subject);
    return component;
}

std::string RegExReplacer::Replace(std::string_view subject, int &count)
{
    TQvRegExReplace &component = componentFor(subject);
    std::string result;
    count = component.Replace(result, 0, -1);
    // A search that ran to the end leaves no match or the last one replaced.
    const int last = component.LastResult();
    stoppedBy_ = last < regexresult::NoMatch ? last : 0;
    return result;
}

std::string RegExStopText(int result)
{
    switch (result) {
    case regexresult::MatchLimit:
        return "the regular expression reached the match limit of " + std::to_string(DefaultRegExLimit) +
               " steps";
    case regexresult::RecursionLimit:
        return "the regular expression reached the depth limit of " + std::to_string(DefaultRegExLimit);
    case regexresult::NoMemory:
        return "the regular expression reached the memory limit of " + std::to_string(MatchHeapLimitMiB) +
               " MiB";
    default:
        return "the regular expression stopped with error " + std::to_string(result);
    }
}

std::string RegExReplace(const std::string &pattern, const std::string &subject,
                         const std::string &replacement, int &count, bool caseLess, bool unGreedy)
{
    return RegExReplacer(pattern, replacement, caseLess, unGreedy).Replace(subject, count);
}

} // namespace qv
