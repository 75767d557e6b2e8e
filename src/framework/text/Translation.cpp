/*
 * Translates display texts by table lookup, first the whole text, then word by word, then each
 * space- or hyphen-separated part, and fills "%name%" macros with translated words or literal
 * data. Each lookup asks the replaceable hook first and falls back to the built-in table of the
 * resolved language. Grammar tags travel beside a value, and the tags of the last looked-up part
 * select an article. The current language is guarded by a mutex and the hook is atomic, so worker
 * threads may translate while the main thread changes either.
 */
#include "framework/text/Translation.h"

#include "framework/text/StringUtils.h"
#include "framework/text/TranslationBuiltIn.h"
#include "platform/StringList.h"

#include <QChar>
#include <QString>

#include <atomic>
#include <mutex>

namespace qv {

namespace {

// Guards currentLanguage, which CurrentLanguage reads from any thread.
std::mutex languageMutex;
std::string currentLanguage = "hu";
// Atomic, so a lookup running on another thread sees either the old or the new hook, never a torn
// pointer.
std::atomic<TranslationLookup> lookupHook{&LookupApplicationText};

// Word splitting and "&" positions work on code points, so a multibyte letter is never cut in
// half.
std::u32string ToCodePoints(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU32String();
}

std::string FromCodePoints(std::u32string_view s)
{
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

std::string ResolvedLanguage(std::string_view lang)
{
    return lang.empty() ? CurrentLanguage() : std::string(lang);
}

// One key: the hook (the program's table) first, then the built-in table.
std::string LookupKey(std::string_view key, std::string_view lang)
{
    const std::string language = ResolvedLanguage(lang);
    // A null hook is skipped, and an empty answer falls through, so the hook only overrides keys
    // it has non-empty values for.
    if (const TranslationLookup hook = lookupHook.load()) {
        std::string value = hook(key, language);
        if (!value.empty())
            return value;
    }
    return LookupBuiltInText(key, language);
}

// Splits a table value into the translation and its grammar tags.
std::string SplitTags(const std::string &value, std::string &tags)
{
    const size_t at = value.find(kTagSeparator);
    // Without a separator, tags become empty and substr(0, npos) returns the whole value.
    tags = at == std::string::npos ? std::string() : value.substr(at + 1);
    return value.substr(0, at);
}

bool EndsWithAccusativeMarker(std::string_view text)
{
    // Strictly longer, so the marker on its own is never taken for the accusative of an empty
    // base.
    return text.size() > kAccusativeMarker.size()
           && SameTextAscii(text.substr(text.size() - kAccusativeMarker.size()), kAccusativeMarker);
}

bool IsWordCharacter(char32_t c)
{
    // "&" counts as a letter so an accelerator stays inside its word; TranslateWord removes it and
    // puts it back.
    return c == U'&' || QChar::isLetter(c);
}

std::string TranslateWordByWord(const std::string &text, const std::string &lang, std::string &tags)
{
    const std::u32string chars = ToCodePoints(text);
    std::string result;
    for (size_t i = 0; i < chars.size();) {
        size_t end = i;
        while (end < chars.size() && IsWordCharacter(chars[end]))
            ++end;
        // A non-word code point, such as a space or digit, is copied unchanged, one at a time.
        if (end == i) {
            result += FromCodePoints(chars.substr(i, 1));
            ++i;
            continue;
        }
        // Each word overwrites tags, so the last word's tags are the ones returned.
        result += TranslateWord(FromCodePoints(chars.substr(i, end - i)), lang, tags);
        i = end;
    }
    return result;
}

// Looks up each part between spaces and hyphens; tags follow the last part.
std::string TranslateParts(const std::string &word, const std::string &lang, std::string &tags)
{
    std::string result;
    size_t start = 0;
    // "<=" also handles the part after the last separator; for "x-y" the parts are "x" and "y",
    // then start reaches 4 and the loop ends.
    while (start <= word.size()) {
        const size_t end = std::min(word.find_first_of(" -", start), word.size());
        const std::string part = word.substr(start, end - start);
        std::string partTags;
        const std::string value = SplitTags(LookupKey(part, lang), partTags);
        tags = partTags;
        // A part with no translation is kept as written; the separator that ended it is copied
        // after it.
        result += MatchLetterCase(value.empty() ? part : value, part);
        if (end < word.size())
            result += word[end];
        start = end + 1;
    }
    return result;
}

// The translation of a table key such as an article ("dm_"), fitted to the
// key's letter case; empty when no table holds it.
std::string TranslateKey(const std::string &key, const std::string &lang)
{
    std::string tags;
    const std::string value = SplitTags(LookupKey(key, lang), tags);
    return MatchLetterCase(value, key);
}

std::string ArticleFor(const std::string &word, const std::string &prefix, const std::string &tags, const std::string &lang)
{
    // The characters of this key's value decide the "m" or "n" flag: a word whose first character
    // is among them, in either case, gets "m".
    const QString vowels = QString::fromStdString(TranslateKey("monosyllables_", lang));
    const std::u32string first = ToCodePoints(word).substr(0, 1);
    const bool vowel = !first.empty() && (vowels.toLower() + vowels.toUpper()).contains(QString::fromStdU32String(first));
    const std::string flag = vowel ? "m" : "n";
    // Keys are tried from most to least specific; with prefix "d", tags "x" and flag "m": "dxm_",
    // "dx_", "dm_", "d_".
    for (const std::string &key : {prefix + tags + flag + "_", prefix + tags + "_", prefix + flag + "_", prefix + "_"}) {
        std::string article = TranslateKey(key, lang);
        if (!article.empty())
            return article;
    }
    return {};
}

// Position of needle in text at or after from, ASCII letters compared without
// case (macro names are ASCII); npos when none.
size_t FindCaseless(const std::string &text, const std::string &needle, size_t from)
{
    // The bound keeps the compared slice inside text; a needle longer than text finds nothing.
    for (size_t at = from; at + needle.size() <= text.size(); ++at)
        if (SameTextAscii(std::string_view(text).substr(at, needle.size()), needle))
            return at;
    return std::string::npos;
}

// Text already expanded is kept apart from text still to be searched, so an
// inserted value is never taken for a macro: expansion cannot loop and a value
// that holds "%name%" shows up literally.
struct Piece {
    std::string text;
    bool inserted;
};

void ExpandMacros(const std::string &text, const TFmtParam &param, const std::string &lang, std::vector<Piece> &out)
{
    const std::string &name = param.Name;
    const std::string needle = name + "%";
    size_t done = 0, from = 0;
    for (size_t q; (q = FindCaseless(text, needle, from)) != std::string::npos;) {
        // The search moves on by one, so a name without an opening "%" in the unexpanded stretch
        // does not stop later matches.
        from = q + 1;
        // The nearest "%" before the name opens the macro; in "%d_object%" it gives the prefix
        // "d_". A "%" before done lies in text already consumed.
        const size_t k = q > done ? text.rfind('%', q - 1) : std::string::npos;
        if (k == std::string::npos || k < done)
            continue; // no macro opens before the name
        // Literal text before the macro stays searchable for later parameters.
        out.push_back({text.substr(done, k - done), false});
        if (param.IsData) {
            out.push_back({param.Value, true});
        } else {
            const std::string prefix = text.substr(k + 1, q - k - 1);
            // Takes the letter case of the name as written in text, so "%Field%" capitalizes the
            // value.
            const std::string word = MatchLetterCase(param.Value, text.substr(q, name.size()));
            out.push_back({InflectWord(word, prefix, lang), true});
        }
        done = from = q + needle.size();
    }
    // The tail, or the whole text when no macro matched, always survives as an uninserted piece.
    out.push_back({text.substr(done), false});
}

std::string Trimmed(std::string_view s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

} // namespace

std::string CurrentLanguage()
{
    std::lock_guard lock(languageMutex);
    // Returns a copy, so the caller holds nothing that the lock protects.
    return currentLanguage;
}

void SetCurrentLanguage(std::string_view lang)
{
    std::lock_guard lock(languageMutex);
    currentLanguage = lang;
}

const TTranslationTable *BuiltInTable(std::string_view lang)
{
    // Never freed: a worker thread may still translate while the process exits.
    const auto built = [](void (*fill)(TTranslationTable &)) {
        auto *table = new TTranslationTable;
        fill(*table);
        return table;
    };
    if (SameTextAscii(lang, "en")) {
        // A function-local static is built once even under concurrent first calls, so each table
        // is filled only when first asked for.
        static const TTranslationTable *english = built(FillBuiltInEnglish);
        return english;
    }
    if (SameTextAscii(lang, "hu")) {
        static const TTranslationTable *hungarian = built(FillBuiltInHungarian);
        return hungarian;
    }
    return nullptr;
}

TLanguageList &ApplicationLanguages()
{
    static TLanguageList list;
    return list;
}

void SetTranslationLookupHook(TranslationLookup hook)
{
    lookupHook.store(hook);
}

std::string LookupText(const TLanguageList &list, std::string_view key, std::string_view lang)
{
    return list.Lookup(key, ResolvedLanguage(lang));
}

std::string LookupBuiltInText(std::string_view key, std::string_view lang)
{
    const TTranslationTable *table = BuiltInTable(ResolvedLanguage(lang));
    return table ? table->Lookup(key) : std::string();
}

std::string LookupApplicationText(std::string_view key, std::string_view lang)
{
    return LookupText(ApplicationLanguages(), key, lang);
}

std::string Translate(const std::string &text, const std::string &lang)
{
    std::string tags;
    return TranslatePhrase(text, lang, tags);
}

std::string TranslatePhrase(const std::string &text, const std::string &lang, std::string &tags)
{
    tags.clear();
    std::string subject = text;
    std::string value = LookupKey(subject, lang);
    // The marker is tried only when the full key has no value. For "job_harbingers" it looks up
    // "job"; if that fails too, word-by-word translation works on "job" and the marker is dropped.
    if (value.empty() && EndsWithAccusativeMarker(subject)) {
        const std::string base = subject.substr(0, subject.size() - kAccusativeMarker.size());
        value = LookupKey(base, lang);
        if (value.empty())
            subject = base;
    }
    const std::string result =
        value.empty() ? TranslateWordByWord(subject, lang, tags) : SplitTags(value, tags);
    // An untranslated text comes back unchanged (minus a dropped marker); otherwise the
    // translation takes the source's letter case.
    return result.empty() ? subject : MatchLetterCase(result, subject);
}

std::string TranslateWord(const std::string &word, const std::string &lang, std::string &tags)
{
    std::u32string chars = ToCodePoints(word);
    // Records the first "&" position in code points, then removes every "&" before the lookup.
    const size_t amp = chars.find(U'&');
    std::erase(chars, U'&');
    if (chars.empty())
        return word; // a lone "&" is punctuation, not an accelerator
    const std::string bare = FromCodePoints(chars);
    const std::string value = LookupKey(bare, lang);
    std::string result;
    if (value.empty()) {
        result = TranslateParts(bare, lang, tags);
    } else {
        result = MatchLetterCase(SplitTags(value, tags), bare);
    }
    if (amp == std::u32string::npos)
        return result;
    std::u32string out = ToCodePoints(result);
    // The accelerator goes back at the same code point index ("&File" gives "&Fájl"); a
    // translation shorter than that index loses it.
    if (out.size() >= amp + 1)
        out.insert(amp, 1, U'&');
    return FromCodePoints(out);
}

std::string InflectWord(const std::string &word, const std::string &prefix, const std::string &lang)
{
    std::string tags;
    const std::string result = TranslatePhrase(word, lang, tags);
    std::string bare = prefix;
    // Underscores are ignored, so "d_" and "d" select the same articles.
    std::erase(bare, '_');
    // With no prefix or no translation, no article is added.
    if (bare.empty() || result.empty())
        return result;
    return ArticleFor(result, bare, tags, lang) + result;
}

std::string TranslateFmt(const std::string &text, const std::string &params, const std::string &lang)
{
    std::vector<TFmtParam> list;
    std::string rest = params;
    while (!rest.empty()) {
        const std::string item = Trimmed(CutFirst(rest, ";"));
        // An empty item, as between ";;", is skipped.
        if (item.empty())
            continue;
        std::string value = item;
        const std::string name = Trimmed(CutFirst(value, "="));
        list.push_back({name, Trimmed(value)});
    }
    return TranslateFmt(text, list, lang);
}

std::string TranslateFmt(const std::string &text, const std::vector<TFmtParam> &params, const std::string &lang)
{
    // Macros are searched in the translated text, so a translation must keep the macro names.
    std::vector<Piece> pieces{{Translate(text, lang), false}};
    for (const TFmtParam &param : params) {
        // An empty name would make the needle a bare "%", so such parameters are ignored.
        if (param.Name.empty())
            continue;
        std::vector<Piece> next;
        for (Piece &piece : pieces) {
            // Inserted pieces pass through untouched, so no later parameter expands inside them.
            if (piece.inserted)
                next.push_back(std::move(piece));
            else
                ExpandMacros(piece.text, param, lang, next);
        }
        pieces = std::move(next);
    }
    std::string result;
    for (const Piece &piece : pieces)
        result += piece.text;
    return result;
}

} // namespace qv
