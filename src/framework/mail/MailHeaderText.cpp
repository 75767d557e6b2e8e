/*
 * Rewrites header values into shapes that GMime decodes correctly. JoinEncodedWords scans the
 * value for "=?". readRun and readWord read each run of adjacent encoded-words, decoding each
 * word's base64 or Q text on its own. runText converts the bytes of neighbouring words that share
 * a charset to UTF-8 together, and utf8Word puts the result back as a single word.
 * KeepLoneBackslashes walks the value while tracking quoted strings, and doubles each backslash
 * that would otherwise vanish on unquoting.
 */
#include "framework/mail/MailHeaderText.h"

#include <gmime/gmime.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace {

struct GFree {
    void operator()(void *memory) const { g_free(memory); }
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One encoded-word: where it ends in the value, its charset and its bytes.
struct EncodedWord {
    size_t end = 0;
    std::string charset;
    std::string bytes;
};

// Base64 of one word, its last group decoded also without its padding.
std::string decodeBase64(std::string_view text)
{
    std::string padded(text);
    // When the text is all "=" or empty, find_last_not_of gives npos, and adding one wraps it to 0
    // symbols.
    const size_t symbols = text.find_last_not_of('=') + 1;
    // Only a last group of 2 or 3 symbols is padded. For example, "QUI" (3 symbols) becomes "QUI="
    // and "QQ" becomes "QQ==". Existing partial padding is cut first by the resize.
    if (symbols % 4 == 2 || symbols % 4 == 3)
        padded.resize(symbols + 4 - symbols % 4, '=');
    // Room for 3 bytes per 4 input characters, plus 3 for bytes the step decoder carries in its
    // state.
    std::string out(padded.size() / 4 * 3 + 3, '\0');
    int state = 0;
    guint save = 0;
    // The step decoder returns the number of bytes it wrote, so the string shrinks to exactly the
    // decoded bytes.
    out.resize(g_base64_decode_step(padded.c_str(), padded.size(), reinterpret_cast<guchar *>(out.data()),
                                    &state, &save));
    return out;
}

// The "Q" encoding: "_" is a space, "=XX" a byte.
std::string decodeQ(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            out += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && g_ascii_xdigit_value(text[i + 1]) >= 0 &&
                   g_ascii_xdigit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The encoded-word "=?charset?B|Q?text?=" starting at pos.
std::optional<EncodedWord> readWord(std::string_view value, size_t pos)
{
    if (value.substr(pos, 2) != "=?")
        return std::nullopt;
    // Example "=?utf-8?B?QQ==?=" at pos 0: charsetEnd is 7, the encoding is 'B', textStart is 10,
    // textEnd is 14 and end is 16.
    const size_t charsetEnd = value.find('?', pos + 2);
    // The charset must be non-empty, and the encoding letter must be followed by '?'.
    if (charsetEnd == std::string_view::npos || charsetEnd == pos + 2 || charsetEnd + 2 >= value.size() ||
        value[charsetEnd + 2] != '?')
        return std::nullopt;
    const char encoding = value[charsetEnd + 1];
    const size_t textStart = charsetEnd + 3;
    const size_t textEnd = value.find("?=", textStart);
    if (textEnd == std::string_view::npos)
        return std::nullopt;
    const std::string_view charset = value.substr(pos + 2, charsetEnd - pos - 2);
    const std::string_view text = value.substr(textStart, textEnd - textStart);
    // White space in the charset or the text means this is not an encoded-word. Text may be empty.
    for (std::string_view part : {charset, text})
        for (char c : part)
            if (isSpace(c))
                return std::nullopt;
    EncodedWord word;
    word.end = textEnd + 2;
    // RFC 2231 lets a language follow the charset: "utf-8*hu".
    word.charset = std::string(charset.substr(0, charset.find('*')));
    if (encoding == 'B' || encoding == 'b')
        word.bytes = decodeBase64(text);
    else if (encoding == 'Q' || encoding == 'q')
        word.bytes = decodeQ(text);
    else
        return std::nullopt;
    return word;
}

// The words of a run starting at pos: words apart only by white space.
std::vector<EncodedWord> readRun(std::string_view value, size_t pos)
{
    std::vector<EncodedWord> run;
    // The loop stops at the first position that does not start a word. The white space after the
    // last word is skipped, but run.back().end still marks the word's end, so the caller keeps
    // that space.
    for (std::optional<EncodedWord> word = readWord(value, pos); word; word = readWord(value, pos)) {
        run.push_back(std::move(*word));
        pos = run.back().end;
        while (pos < value.size() && isSpace(value[pos]))
            ++pos;
    }
    return run;
}

// The bytes in charset as UTF-8; bytes that are not of it (or of a charset
// nothing knows) are read as GMime reads 8-bit text of no known charset.
std::string toUtf8(const std::string &bytes, const std::string &charset)
{
    gsize written = 0;
    // g_convert returns null when it cannot convert, which happens for an unknown charset or bytes
    // that are not valid in it. On success, written gives the length, so NUL bytes survive.
    std::unique_ptr<char, GFree> converted(g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                                                     g_mime_charset_iconv_name(charset.c_str()), nullptr,
                                                     &written, nullptr));
    if (converted)
        return std::string(converted.get(), written);
    // The fallback result is read up to its first NUL. A null result gives an empty string.
    converted.reset(g_mime_utils_decode_8bit(nullptr, bytes.data(), bytes.size()));
    return converted ? std::string(converted.get()) : std::string();
}

// The run's text as UTF-8: the bytes of adjacent words in one charset are
// converted together.
std::string runText(const std::vector<EncodedWord> &run)
{
    std::string text;
    for (size_t first = 0; first < run.size();) {
        std::string bytes;
        // Charsets compare without case. For words in utf-8, UTF-8 and iso-8859-1, the first two
        // are converted together and the third separately.
        size_t next = first;
        for (; next < run.size() && g_ascii_strcasecmp(run[next].charset.c_str(), run[first].charset.c_str()) == 0;
             ++next)
            bytes += run[next].bytes;
        text += toUtf8(bytes, run[first].charset);
        first = next;
    }
    return text;
}

std::string utf8Word(const std::string &text)
{
    std::unique_ptr<char, GFree> base64(
        g_base64_encode(reinterpret_cast<const guchar *>(text.data()), text.size()));
    return "=?UTF-8?B?" + std::string(base64.get()) + "?=";
}

} // namespace

std::string JoinEncodedWords(std::string_view value)
{
    std::string out;
    // Where the input not yet copied to out begins.
    size_t copied = 0;
    for (size_t pos = value.find("=?"); pos != std::string_view::npos; pos = value.find("=?", pos)) {
        const std::vector<EncodedWord> run = readRun(value, pos);
        // An "=?" that does not start a word is skipped, and the search resumes after it.
        if (run.empty()) {
            pos += 2;
            continue;
        }
        const size_t end = run.back().end;
        // A single word stays in value untouched and is copied later with the text around it. For
        // example, "=?utf-8?B?QQ?= =?utf-8?B?Qg==?=" decodes "A" and "B" and becomes
        // "=?UTF-8?B?QUI=?=".
        if (run.size() >= 2) {
            out.append(value, copied, pos - copied);
            out += utf8Word(runText(run));
            copied = end;
        }
        pos = end;
    }
    // Copies everything after the last rewritten run, or the whole value if there was none.
    out.append(value, copied);
    return out;
}

std::string KeepLoneBackslashes(std::string_view value)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Only backslashes inside a quoted string are touched. Outside quotes they are copied as
        // they are.
        if (quoted && c == '\\') {
            const bool escapes = i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\');
            // A pair that escapes a quote or a backslash is copied whole and both characters are
            // consumed, so an escaped quote does not toggle quoted. A lone backslash is doubled:
            // C:\Users becomes C:\\Users.
            out += escapes ? value.substr(i, 2) : std::string_view("\\\\");
            i += escapes;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        out += c;
    }
    return out;
}

} // namespace qv
