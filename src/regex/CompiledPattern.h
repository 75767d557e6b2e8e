#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// Option bits as the program stores and passes them; they are translated to the
// engine's own options here and nowhere else.
namespace regexbits {
constexpr uint32_t CaseLess = 0x1;
constexpr uint32_t Multiline = 0x2;
constexpr uint32_t DotAll = 0x4;
constexpr uint32_t Extended = 0x8;
constexpr uint32_t Anchored = 0x10;
constexpr uint32_t DollarEndOnly = 0x20;
constexpr uint32_t Extra = 0x40;
constexpr uint32_t NotBol = 0x80;
constexpr uint32_t NotEol = 0x100;
constexpr uint32_t UnGreedy = 0x200;
constexpr uint32_t NotEmpty = 0x400;
constexpr uint32_t Utf8 = 0x800;
constexpr uint32_t NoAutoCapture = 0x1000;
constexpr uint32_t NoUtf8Check = 0x2000;
constexpr uint32_t AutoCallOut = 0x4000;
constexpr uint32_t Partial = 0x8000;
constexpr uint32_t DfaShortest = 0x10000;
constexpr uint32_t DfaRestart = 0x20000;
constexpr uint32_t FirstLine = 0x40000;
constexpr uint32_t DupNames = 0x80000;
constexpr uint32_t NewLineCr = 0x100000;
constexpr uint32_t NewLineLf = 0x200000;
constexpr uint32_t NewLineCrLf = 0x300000;
constexpr uint32_t NewLineMask = 0x300000;
} // namespace regexbits

// Match results in the numbering callers rely on (the engine's own differ).
namespace regexresult {
constexpr int NoMatch = -1;
constexpr int NotCompiled = -2;
constexpr int BadOption = -3;
constexpr int NoMemory = -6;
constexpr int NoSubstring = -7;
constexpr int MatchLimit = -8;
constexpr int CallOut = -9;
constexpr int BadUtf8 = -10;
constexpr int BadUtf8Offset = -11;
constexpr int Partial = -12;
constexpr int Internal = -14;
constexpr int RecursionLimit = -21;
constexpr int BadOffset = -24;
} // namespace regexresult

constexpr int DefaultRegExLimit = 10000000;
// The most memory one match may take for its backtracking.
constexpr int MatchHeapLimitMiB = 256;

// One compiled pattern, immutable once built, so threads may share it.
// code is null when the pattern did not compile; the error fields say why.
// The code is also compiled to machine code where the engine can; a pattern
// the JIT cannot take runs on the interpreter.
struct CompiledPattern {
    pcre2_code *code = nullptr;
    // JIT-compiled and not in UTF mode: the JIT may be entered directly, as
    // the engine's checks of a subject have nothing to check.
    bool jitDirect = false;
    // False when every newline convention gives the same answers, as for the
    // patterns of name masks: then no subject needs looking at for CR LF.
    bool newlineMatters = true;
    uint32_t optionBits = 0; // the program's bits it was compiled with
    // The program's bits in force for the whole pattern: optionBits as changed
    // by options set inside it, those at its very start included.
    uint32_t compiledBits = 0;
    uint32_t captureCount = 0;
    int errorCode = 0;
    int errorOffset = 0;
    std::string errorText;

    CompiledPattern() = default;
    CompiledPattern(const CompiledPattern &) = delete;
    CompiledPattern &operator=(const CompiledPattern &) = delete;
    ~CompiledPattern();
};

// Compiles without the cache; tables are the engine's locale tables or null for
// the built-in ASCII ones.
std::shared_ptr<const CompiledPattern> CompilePattern(const std::string &pattern, uint32_t bits,
                                                      const uint8_t *tables);
// The same through a thread-safe cache keyed by pattern and bits (built-in tables).
std::shared_ptr<const CompiledPattern> CachedPattern(const std::string &pattern, uint32_t bits);

// Translates match option bits; false when a bit is unknown or asks for the DFA
// matcher, which this wrapper does not offer.
bool EngineMatchOptions(uint32_t bits, uint32_t &engineOptions);
// The engine's match result in the program's numbering.
int LegacyMatchResult(int engineResult);
// True when subject holds a CR LF pair.
bool HoldsCrLf(std::string_view subject);
// Newline bits in force: the match's, else the pattern's, else those of the
// subject: CR LF when it holds a CR LF pair, else LF (Linux text). "Any of CR,
// LF or CR LF" is never used: its "$" also matches between a CR and its LF.
uint32_t EffectiveNewlineBits(uint32_t compileBits, uint32_t matchBits, bool subjectHoldsCrLf);
// Runs one match of code (the pattern's own or a newline variant of it). With
// allowJit the JIT-compiled code runs first; any error the JIT gives (its stack
// limit, its own count of the match limit, ...) is answered by running the
// interpreter, so the result is always the interpreter's. Callers pass
// allowJit false where the JIT could differ from the interpreter: limits other
// than the defaults, callouts, partial matching.
int RunMatch(const pcre2_code *code, bool allowJit, std::string_view subject, size_t startOffset,
             uint32_t engineOptions, pcre2_match_data *data, pcre2_match_context *context);
// RunMatch of the pattern's own code from offset 0 without options, the JIT
// entered directly where it can be.
int RunPlainMatch(const CompiledPattern &compiled, std::string_view subject, pcre2_match_data *data,
                  pcre2_match_context *context);
// Switches the JIT off (or on again) for the whole process: tests run every
// regular-expression case on both engines.
void SetRegExJitEnabled(bool enabled);

// A fresh match context with the default limits: match and depth 10,000,000,
// heap 256 MiB. The caller owns it.
pcre2_match_context *NewMatchContext();

} // namespace qv
