#include "regex/CompiledPattern.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace qv {

namespace {

using namespace regexbits;

struct BitMapping {
    uint32_t bit;
    uint32_t engine;
};

constexpr BitMapping compileMappings[] = {
    {CaseLess, PCRE2_CASELESS},        {Multiline, PCRE2_MULTILINE},
    {DotAll, PCRE2_DOTALL},            {Extended, PCRE2_EXTENDED},
    {Anchored, PCRE2_ANCHORED},        {DollarEndOnly, PCRE2_DOLLAR_ENDONLY},
    {UnGreedy, PCRE2_UNGREEDY},        {Utf8, PCRE2_UTF},
    {NoAutoCapture, PCRE2_NO_AUTO_CAPTURE}, {AutoCallOut, PCRE2_AUTO_CALLOUT},
    {FirstLine, PCRE2_FIRSTLINE},      {DupNames, PCRE2_DUPNAMES},
};

// Accepted but not passed on: Extra is the absence of the literal-escape rule;
// NoUtf8Check is dropped because the engine only checks the part of a subject it
// looks at, and skipping the check on invalid UTF-8 is undefined behaviour.
constexpr uint32_t compileBitsHandledApart = Extra | NoUtf8Check | NewLineMask;

constexpr BitMapping matchMappings[] = {
    {Anchored, PCRE2_ANCHORED}, {NotBol, PCRE2_NOTBOL},         {NotEol, PCRE2_NOTEOL},
    {NotEmpty, PCRE2_NOTEMPTY}, {Partial, PCRE2_PARTIAL_SOFT},
};
constexpr uint32_t matchBitsHandledApart = NoUtf8Check | NewLineMask;

uint32_t knownBits(const BitMapping *begin, const BitMapping *end, uint32_t apart)
{
    uint32_t known = apart;
    for (const BitMapping *m = begin; m != end; ++m)
        known |= m->bit;
    return known;
}

uint32_t translate(uint32_t bits, const BitMapping *begin, const BitMapping *end)
{
    uint32_t engine = 0;
    for (const BitMapping *m = begin; m != end; ++m)
        if (bits & m->bit)
            engine |= m->engine;
    return engine;
}

uint32_t engineNewline(uint32_t bits)
{
    switch (bits & NewLineMask) {
    case NewLineCr:
        return PCRE2_NEWLINE_CR;
    case NewLineLf:
        return PCRE2_NEWLINE_LF;
    case NewLineCrLf:
        return PCRE2_NEWLINE_CRLF;
    default:
        // The pattern's own code under the default convention serves subjects
        // without CR LF; those with it take a variant compiled for CR LF.
        return PCRE2_NEWLINE_LF;
    }
}

std::string engineMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0 ? std::string() : std::string(reinterpret_cast<const char *>(buffer), length);
}

struct CacheKeyView {
    std::string_view pattern;
    uint32_t bits;
};

struct CacheKey {
    std::string pattern;
    uint32_t bits;
    operator CacheKeyView() const { return {pattern, bits}; }
};

struct CacheKeyHash {
    using is_transparent = void;
    size_t operator()(const CacheKeyView &key) const
    {
        return std::hash<std::string_view>()(key.pattern) * 31 + key.bits;
    }
    size_t operator()(const CacheKey &key) const { return (*this)(CacheKeyView(key)); }
};

struct CacheKeyEqual {
    using is_transparent = void;
    bool operator()(const CacheKeyView &a, const CacheKeyView &b) const
    {
        return a.bits == b.bits && a.pattern == b.pattern;
    }
};

// Enough for every filter of a run; beyond it the cache starts afresh rather than
// growing with patterns built from file names.
constexpr size_t cacheCapacity = 1024;

std::atomic<bool> jitEnabled{true};

// Whether the pattern starts by setting its own newline convention.
bool setsItsOwnNewline(std::string_view pattern)
{
    for (std::string_view verb : {"(*CR)", "(*LF)", "(*CRLF)", "(*ANYCRLF)", "(*ANY)", "(*NUL)"})
        if (pattern.starts_with(verb))
            return true;
    return false;
}

// Whether the newline convention can change what code matches: through "$",
// "\Z", a "." or "\N" that stops at line ends, a multi-line "^", comments in
// extended mode, or a search that may start at the LF of a CR LF pair (the
// engine steps over the pair under CR LF). Read from the pattern's text, so
// it errs towards yes: any other "(?" or "(*" may switch options or the convention.
bool newlineConventionMatters(std::string_view pattern, uint32_t bits, const pcre2_code *code)
{
    constexpr auto npos = std::string_view::npos;
    if (setsItsOwnNewline(pattern))
        return false;
    if (pattern.find_first_of("$NZ") != npos || pattern.find("(?") != npos || pattern.find("(*") != npos)
        return true;
    if ((!(bits & DotAll) && pattern.find('.') != npos) || ((bits & Multiline) && pattern.find('^') != npos))
        return true;
    if (bits & (Extended | FirstLine))
        return true;
    uint32_t options = 0;
    pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &options);
    if (options & PCRE2_ANCHORED)
        return false;
    uint32_t firstType = 0;
    uint32_t firstUnit = 0;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &firstUnit);
    return firstType != 1 || firstUnit == '\n';
}

// The bit an option letter of an inline setting such as "(?m-s)" stands for;
// 0 for any other character.
uint32_t optionLetterBit(char letter)
{
    switch (letter) {
    case 'i':
        return CaseLess;
    case 'm':
        return Multiline;
    case 'n':
        return NoAutoCapture;
    case 's':
        return DotAll;
    case 'x':
        return Extended;
    case 'J':
        return DupNames;
    case 'U':
        return UnGreedy;
    default:
        return 0;
    }
}

// The letters of one "(?...)" option setting applied to bits; false, and bits
// untouched, when the text is no option setting (a group, a look-around, ...).
bool applyOptionSetting(std::string_view letters, uint32_t &bits)
{
    uint32_t changed = bits;
    bool clearing = false;
    for (char letter : letters) {
        if (letter == '-') {
            clearing = true;
        } else if (letter == '^') {
            changed &= ~(CaseLess | Multiline | NoAutoCapture | DotAll | Extended);
        } else if (const uint32_t bit = optionLetterBit(letter)) {
            changed = clearing ? changed & ~bit : changed | bit;
        } else {
            return false;
        }
    }
    bits = changed;
    return true;
}

// The option settings at the very start of a pattern hold for all of it, but
// the engine reports only the options it was given.
uint32_t withLeadingOptionSettings(std::string_view pattern, uint32_t bits)
{
    size_t pos = 0;
    while (pattern.substr(pos, 2) == "(?") {
        const size_t close = pattern.find(')', pos + 2);
        if (close == std::string_view::npos || !applyOptionSetting(pattern.substr(pos + 2, close - pos - 2), bits))
            break;
        pos = close + 1;
    }
    return bits;
}

// The program's bits in force for the whole of a compiled pattern.
uint32_t compiledOptionBits(std::string_view pattern, uint32_t bits, const pcre2_code *code)
{
    uint32_t engine = 0;
    pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &engine);
    uint32_t compiled = bits & compileBitsHandledApart;
    for (const BitMapping &m : compileMappings)
        if (engine & m.engine)
            compiled |= m.bit;
    return withLeadingOptionSettings(pattern, compiled);
}

bool isEngineAnswer(int result)
{
    return result >= 0 || result == PCRE2_ERROR_NOMATCH || result == PCRE2_ERROR_PARTIAL;
}

} // namespace

CompiledPattern::~CompiledPattern()
{
    pcre2_code_free(code);
}

std::shared_ptr<const CompiledPattern> CompilePattern(const std::string &pattern, uint32_t bits,
                                                      const uint8_t *tables)
{
    auto compiled = std::make_shared<CompiledPattern>();
    compiled->optionBits = bits;
    if (bits & ~knownBits(std::begin(compileMappings), std::end(compileMappings),
                          compileBitsHandledApart)) {
        compiled->errorCode = PCRE2_ERROR_BAD_OPTIONS;
        compiled->errorText = engineMessage(PCRE2_ERROR_BAD_OPTIONS);
        return compiled;
    }
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, engineNewline(bits));
    if (!(bits & Extra))
        pcre2_set_compile_extra_options(context, PCRE2_EXTRA_BAD_ESCAPE_IS_LITERAL);
    if (tables)
        pcre2_set_character_tables(context, tables);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   translate(bits, std::begin(compileMappings), std::end(compileMappings)),
                                   &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (compiled->code) {
        pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &compiled->captureCount);
        compiled->compiledBits = compiledOptionBits(pattern, bits, compiled->code);
        compiled->newlineMatters = newlineConventionMatters(pattern, bits, compiled->code);
        if (pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0) { // a failure leaves the interpreter
            uint32_t options = 0;
            pcre2_pattern_info(compiled->code, PCRE2_INFO_ALLOPTIONS, &options);
            compiled->jitDirect = !(options & PCRE2_UTF);
        }
    } else {
        compiled->errorCode = errorCode;
        compiled->errorOffset = static_cast<int>(errorOffset);
        compiled->errorText = engineMessage(errorCode);
    }
    return compiled;
}

std::shared_ptr<const CompiledPattern> CachedPattern(const std::string &pattern, uint32_t bits)
{
    static std::mutex mutex;
    static std::unordered_map<CacheKey, std::shared_ptr<const CompiledPattern>, CacheKeyHash, CacheKeyEqual> cache;
    {
        std::lock_guard lock(mutex);
        auto found = cache.find(CacheKeyView{pattern, bits});
        if (found != cache.end())
            return found->second;
    }
    // Compiled outside the lock; two threads may both compile a new pattern, and
    // the first one stored wins.
    auto compiled = CompilePattern(pattern, bits, nullptr);
    std::lock_guard lock(mutex);
    if (cache.size() >= cacheCapacity)
        cache.clear();
    return cache.try_emplace(CacheKey{pattern, bits}, std::move(compiled)).first->second;
}

bool EngineMatchOptions(uint32_t bits, uint32_t &engineOptions)
{
    if (bits & ~knownBits(std::begin(matchMappings), std::end(matchMappings), matchBitsHandledApart))
        return false;
    engineOptions = translate(bits, std::begin(matchMappings), std::end(matchMappings));
    return true;
}

int LegacyMatchResult(int engineResult)
{
    if (engineResult >= 0)
        return engineResult;
    if (engineResult <= PCRE2_ERROR_UTF8_ERR1 && engineResult >= PCRE2_ERROR_UTF8_ERR21)
        return regexresult::BadUtf8;
    switch (engineResult) {
    case PCRE2_ERROR_NOMATCH:
        return regexresult::NoMatch;
    case PCRE2_ERROR_PARTIAL:
        return regexresult::Partial;
    case PCRE2_ERROR_BADOFFSET:
        return regexresult::BadOffset;
    case PCRE2_ERROR_BADOPTION:
        return regexresult::BadOption;
    case PCRE2_ERROR_BADUTFOFFSET:
        return regexresult::BadUtf8Offset;
    case PCRE2_ERROR_CALLOUT:
        return regexresult::CallOut;
    case PCRE2_ERROR_MATCHLIMIT:
        return regexresult::MatchLimit;
    case PCRE2_ERROR_DEPTHLIMIT:
        return regexresult::RecursionLimit;
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        return regexresult::NoMemory;
    default:
        return regexresult::Internal;
    }
}

bool HoldsCrLf(std::string_view subject)
{
    return subject.find("\r\n") != std::string_view::npos;
}

uint32_t EffectiveNewlineBits(uint32_t compileBits, uint32_t matchBits, bool subjectHoldsCrLf)
{
    if (matchBits & NewLineMask)
        return matchBits & NewLineMask;
    if (compileBits & NewLineMask)
        return compileBits & NewLineMask;
    return subjectHoldsCrLf ? NewLineCrLf : NewLineLf;
}

int RunMatch(const pcre2_code *code, bool allowJit, std::string_view subject, size_t startOffset,
             uint32_t engineOptions, pcre2_match_data *data, pcre2_match_context *context)
{
    const auto run = [&](uint32_t extraOptions) {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), startOffset,
                           engineOptions | extraOptions, data, context);
    };
    if (!allowJit || !jitEnabled.load(std::memory_order_relaxed))
        return run(PCRE2_NO_JIT);
    const int result = run(0);
    return isEngineAnswer(result) ? result : run(PCRE2_NO_JIT);
}

int RunPlainMatch(const CompiledPattern &compiled, std::string_view subject, pcre2_match_data *data,
                  pcre2_match_context *context)
{
    if (compiled.jitDirect && jitEnabled.load(std::memory_order_relaxed)) {
        const int result = pcre2_jit_match(compiled.code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                           subject.size(), 0, 0, data, context);
        if (isEngineAnswer(result))
            return result;
    }
    return RunMatch(compiled.code, true, subject, 0, 0, data, context);
}

void SetRegExJitEnabled(bool enabled)
{
    jitEnabled = enabled;
}

pcre2_match_context *NewMatchContext()
{
    pcre2_match_context *context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, DefaultRegExLimit);
    pcre2_set_depth_limit(context, DefaultRegExLimit);
    pcre2_set_heap_limit(context, MatchHeapLimitMiB * 1024); // in KiB
    return context;
}

} // namespace qv
