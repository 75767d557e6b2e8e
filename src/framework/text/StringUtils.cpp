/*
 * UTF-8 text helpers that decode characters by hand with DecodeAt, so byte positions stay exact
 * even on malformed input. QChar supplies case tests and folding per code point, and QString is
 * used only where a whole character or text is case-mapped. The case-insensitive affix tests build
 * on MatchedPrefixBytes and SuffixStart. MatchLetterCase combines FindCasedLetter, PatternOf and
 * WithCharacterCase. The case-insensitive mode of ReplaceText folds only ASCII, through the hash
 * and equality given to a Boyer-Moore-Horspool searcher.
 */
#include "framework/text/StringUtils.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <functional>

namespace qv {

namespace {

struct Character {
    char32_t code;
    size_t size; // bytes
};

// The Unicode replacement character, which has no case, so an invalid byte never counts as a
// letter.
constexpr char32_t kInvalid = 0xFFFD;

// Decodes the UTF-8 character at byte i; a malformed byte counts as one
// character without case, so positions stay byte-exact on any input.
Character DecodeAt(std::string_view s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return {lead, 1};
    size_t size = 0;
    char32_t code = 0;
    // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four; a stray
    // continuation byte or a byte from 0xF8 up is invalid. For "é" (C3 A9): 0x03 << 6 | 0x29 =
    // 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        size = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4;
        code = lead & 0x07;
    } else {
        return {kInvalid, 1};
    }
    // A sequence cut off by the end counts as one invalid byte, and each following byte is decoded
    // on its own.
    if (i + size > s.size())
        return {kInvalid, 1};
    for (size_t k = 1; k < size; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {kInvalid, 1};
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    return {code, size};
}

bool IsCased(char32_t c)
{
    return QChar::toUpper(c) != QChar::toLower(c);
}

// Only ever asked about cased letters here; a character that lowering leaves unchanged is taken as
// lower case.
bool IsUpper(char32_t c)
{
    return QChar::toLower(c) != c;
}

QString ToQ(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQ(const QString &s)
{
    return s.toStdString();
}

// The character at a 1-based byte position, with its letter case changed.
std::string WithCharacterCase(std::string_view s, int pos, bool upper)
{
    // pos must fall on a character inside s. The mapped character may take a different number of
    // bytes than the source one, so the tail is copied from after the source character's bytes.
    const size_t at = static_cast<size_t>(pos - 1);
    const Character c = DecodeAt(s, at);
    const QString one = ToQ(s.substr(at, c.size));
    std::string result(s.substr(0, at));
    result += FromQ(upper ? one.toUpper() : one.toLower());
    result += s.substr(at + c.size);
    return result;
}

// Byte length of the part of s that equals prefix without regard to letter
// case (simple case folding, character by character); npos when s does not
// begin with it. Bytes of s are never re-encoded, so any file name survives.
size_t MatchedPrefixBytes(std::string_view s, std::string_view prefix)
{
    // i and j advance separately because folded-equal characters can differ in length: the Kelvin
    // sign (3 bytes) matches the prefix "k" (1 byte), and the result is 3. An empty prefix gives
    // 0, so every text has it.
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= s.size())
            return std::string_view::npos;
        const Character cs = DecodeAt(s, i), cp = DecodeAt(prefix, j);
        if (QChar::toCaseFolded(cs.code) != QChar::toCaseFolded(cp.code))
            return std::string_view::npos;
        i += cs.size;
        j += cp.size;
    }
    return i;
}

bool HasPrefix(std::string_view s, std::string_view prefix)
{
    return MatchedPrefixBytes(s, prefix) != std::string_view::npos;
}

size_t CharacterCount(std::string_view s)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size(); i += DecodeAt(s, i).size)
        ++count;
    return count;
}

bool IsAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only A-Z are mapped; bytes from 0x80 up stay as they are and so match only themselves.
unsigned char asciiLower(char c)
{
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The hash lowers the byte exactly as the equality does, as the searcher needs: 'A' and 'a' must
// hash alike.
struct AsciiCaseLessHash {
    size_t operator()(char c) const { return asciiLower(c); }
};

struct AsciiCaseLessEqual {
    bool operator()(char a, char b) const { return asciiLower(a) == asciiLower(b); }
};

// Byte position where s ends with suffix (compared as in MatchedPrefixBytes),
// npos when it does not.
size_t SuffixStart(std::string_view s, std::string_view suffix)
{
    // Paths get their "/" this way for every file: an ASCII suffix against an
    // ASCII tail is compared bytewise. That is exact, since a byte below 0x80
    // is always a character of its own; a tail with any other byte takes the
    // full road (the Kelvin sign folds to "k").
    if (IsAscii(suffix)) {
        // Every character takes at least one byte, so no tail can match an ASCII suffix that has
        // more bytes than s.
        if (suffix.size() > s.size())
            return std::string_view::npos;
        const std::string_view tail = s.substr(s.size() - suffix.size());
        if (IsAscii(tail))
            return std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(), AsciiCaseLessEqual())
                       ? s.size() - suffix.size() : std::string_view::npos;
    }
    // Skips total - wanted characters from the start and then requires the folded match to use up
    // exactly the rest. For "fooé" (5 bytes, 4 characters) and "É", 3 characters are skipped,
    // start is 3, the match takes 2 bytes = 5 - 3, and 3 is returned.
    const size_t total = CharacterCount(s), wanted = CharacterCount(suffix);
    if (wanted > total)
        return std::string_view::npos;
    size_t start = 0;
    for (size_t skip = total - wanted; skip > 0; --skip)
        start += DecodeAt(s, start).size;
    return MatchedPrefixBytes(s.substr(start), suffix) == s.size() - start ? start : std::string_view::npos;
}

struct CasePattern {
    bool firstUpper;
    bool lastUpper;
    bool operator==(const CasePattern &) const = default;
};

CasePattern PatternOf(std::string_view s)
{
    const int first = FindCasedLetter(s, 1);
    if (first == 0)
        return {true, true};
    const int last = FindCasedLetter(s, -1);
    // The positions are 1-based, so each is moved back one byte before decoding.
    return {IsUpper(DecodeAt(s, first - 1).code), IsUpper(DecodeAt(s, last - 1).code)};
}

} // namespace

void TString::Append(std::string_view item, std::string_view sep, bool force)
{
    AppendWithSeparator(Value, item, sep, force);
}

int LastPos(std::string_view sub, std::string_view s)
{
    if (sub.empty() || sub.size() > s.size())
        return 0;
    const size_t at = s.rfind(sub);
    // rfind gives a 0-based start: LastPos("b", "abab") finds 3 and returns 4.
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

int CountOccurrences(std::string_view s, std::string_view sub)
{
    if (sub.empty())
        return 0;
    int count = 0;
    // The search resumes after the whole match, so "aa" occurs in "aaa" once.
    for (size_t at = s.find(sub); at != std::string_view::npos; at = s.find(sub, at + sub.size()))
        ++count;
    return count;
}

namespace {

// Where the next occurrence of find begins, from `from` on; npos when none.
template <typename Searcher> size_t findFrom(std::string_view s, size_t from, const Searcher &searcher)
{
    // The searcher is applied only from `from` on, but the result is a position in all of s.
    const auto found = std::search(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), searcher);
    return found == s.end() ? std::string_view::npos : static_cast<size_t>(found - s.begin());
}

template <typename Searcher>
std::string replaceAll(std::string_view s, size_t findSize, std::string_view replacement, const Searcher &searcher,
                       int &count)
{
    // done marks the byte after the last replaced occurrence; each pass appends the gap and the
    // replacement, and the remainder is appended after the loop. "a-b-c" with "-" to "+" gives
    // "a+b+c" and count 2.
    std::string result;
    size_t done = 0;
    for (size_t at = findFrom(s, 0, searcher); at != std::string_view::npos;
         at = findFrom(s, done, searcher)) {
        result.append(s.substr(done, at - done)).append(replacement);
        done = at + findSize;
        ++count;
    }
    return result.append(s.substr(done));
}

} // namespace

std::string ReplaceText(std::string_view s, std::string_view find, std::string_view replacement, bool caseSensitive,
                        int &count)
{
    // count is reset even when the empty find returns early.
    count = 0;
    if (find.empty())
        return std::string(s);
    if (caseSensitive)
        return replaceAll(s, find.size(), replacement, std::boyer_moore_horspool_searcher(find.begin(), find.end()),
                          count);
    return replaceAll(s, find.size(), replacement,
                      std::boyer_moore_horspool_searcher(find.begin(), find.end(), AsciiCaseLessHash(),
                                                         AsciiCaseLessEqual()),
                      count);
}

std::string CutFirst(std::string &s, std::string_view sep)
{
    // "a=b=c" with "=" gives "a" and leaves "b=c"; without a match, swap moves all of s into the
    // result.
    const size_t at = sep.empty() ? std::string::npos : s.find(sep);
    std::string head;
    if (at == std::string::npos) {
        head.swap(s);
    } else {
        head = s.substr(0, at);
        s.erase(0, at + sep.size());
    }
    return head;
}

std::string CutLast(std::string &s, std::string_view sep)
{
    // "a=b=c" with "=" gives "c" and leaves "a=b".
    const size_t at = sep.empty() ? std::string::npos : s.rfind(sep);
    std::string tail;
    if (at == std::string::npos) {
        tail.swap(s);
    } else {
        tail = s.substr(at + sep.size());
        s.erase(at);
    }
    return tail;
}

void AppendWithSeparator(std::string &s, std::string_view item, std::string_view sep, bool force)
{
    if (item.empty() && !force)
        return;
    if (!s.empty())
        s += sep;
    s += item;
}

std::string CopyFrom(std::string_view s, int pos)
{
    // A pos of 0 or below counts as 1; a pos past the end gives the empty text.
    const size_t from = static_cast<size_t>(std::max(pos, 1) - 1);
    return from >= s.size() ? std::string() : std::string(s.substr(from));
}

int FindCasedLetter(std::string_view s, int step)
{
    int found = 0;
    // A step of 0 or above stops at the first cased letter; a negative step scans the whole text
    // and keeps overwriting found, so the last one is returned.
    for (size_t i = 0; i < s.size();) {
        const Character c = DecodeAt(s, i);
        if (IsCased(c.code)) {
            found = static_cast<int>(i) + 1;
            if (step >= 0)
                break;
        }
        i += c.size;
    }
    return found;
}

std::string CasedLetter(std::string_view s, int step)
{
    const int pos = FindCasedLetter(s, step);
    if (pos == 0)
        return {};
    return std::string(s.substr(pos - 1, DecodeAt(s, pos - 1).size));
}

std::string MatchLetterCase(const std::string &translation, const std::string &key)
{
    if (translation.empty() || key.empty())
        return translation;
    const CasePattern want = PatternOf(key);
    if (PatternOf(translation) == want)
        return translation;
    const int first = FindCasedLetter(translation, 1);
    if (first == 0)
        return translation;
    // If both ends of the key share a case, the whole translation is mapped. A mixed pattern
    // changes only the first cased letter: key "sAVE" (lower, upper) turns "MENTÉS" into "mENTÉS".
    if (want.firstUpper == want.lastUpper)
        return FromQ(want.firstUpper ? ToQ(translation).toUpper() : ToQ(translation).toLower());
    return WithCharacterCase(translation, first, want.firstUpper);
}

int CompareStartText(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const Character ca = DecodeAt(a, i), cb = DecodeAt(b, j);
        // Folded code point numbers are compared, so the order is by code point rather than by any
        // locale, and an invalid byte compares as U+FFFD.
        const char32_t fa = QChar::toCaseFolded(ca.code), fb = QChar::toCaseFolded(cb.code);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        i += ca.size;
        j += cb.size;
    }
    // The loop stops when either text runs out: -1 if b still has characters; 0 if only a has, or
    // if both are done.
    return j < b.size() ? -1 : 0;
}

std::string SetFirstLetterCase(std::string_view s, bool upper)
{
    return s.empty() ? std::string() : WithCharacterCase(s, 1, upper);
}

std::string EnsurePrefix(std::string_view s, std::string_view prefix)
{
    // The test ignores case, so "ABCdef" with prefix "abc" is returned unchanged, not re-cased.
    if (HasPrefix(s, prefix))
        return std::string(s);
    return std::string(prefix) + std::string(s);
}

std::string RemovePrefix(std::string_view s, std::string_view prefix)
{
    // The bytes removed are the ones s actually had, which may differ in number from the prefix's
    // bytes.
    const size_t bytes = MatchedPrefixBytes(s, prefix);
    return std::string(bytes == std::string_view::npos ? s : s.substr(bytes));
}

std::string EnsureSuffix(std::string_view s, std::string_view suffix)
{
    std::string result;
    const bool has = SuffixStart(s, suffix) != std::string_view::npos;
    // Reserves the exact final size, so the appends allocate at most once.
    result.reserve(s.size() + (has ? 0 : suffix.size()));
    result.append(s);
    if (!has)
        result.append(suffix);
    return result;
}

std::string RemoveSuffix(std::string_view s, std::string_view suffix)
{
    const size_t start = SuffixStart(s, suffix);
    // Cuts at the byte where the matched tail of s begins, not at s.size() - suffix.size().
    return std::string(start == std::string_view::npos ? s : s.substr(0, start));
}

std::string DefaultIfEmpty(std::string_view s, std::string_view defaultValue)
{
    return std::string(s.empty() ? defaultValue : s);
}

} // namespace qv
