#pragma once

#include "framework/text/TranslationTable.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The translation layer: every caption and message passes through Translate
// before it is shown. Texts are written in English; the current language's
// table (application table first, then the built-in "hu" and "en" tables) gives
// the translation of the whole text or, failing that, of each word.
namespace qv {

// A key or parameter value followed by this asks for the accusative form
// ("job_harbingers"); without an accusative line the plain form is used.
inline constexpr std::string_view kAccusativeMarker = "_harbingers";
// Separates a table value from its grammar tags.
inline constexpr char kTagSeparator = '\xFF';

// The language used when a call passes an empty one: "hu" until the program
// selects another. Safe to read from worker threads.
std::string CurrentLanguage();
void SetCurrentLanguage(std::string_view lang);

// The built-in table of "hu" or "en" (any letter case); nullptr for any other
// language. Each is built when first asked for (a run needs one at most) and
// never changed.
const TTranslationTable *BuiltInTable(std::string_view lang);
// The program's own overrides, consulted before the built-in tables. Fill it
// before the first window opens; it is read without a lock afterwards.
TLanguageList &ApplicationLanguages();

// The lookup consulted before the built-in tables; LookupApplicationText unless
// replaced. nullptr leaves only the built-in tables.
using TranslationLookup = std::string (*)(std::string_view key, std::string_view lang);
void SetTranslationLookupHook(TranslationLookup hook);

// The value of key in lang's table of list (current language when lang is
// empty); empty when the language or the key is missing.
std::string LookupText(const TLanguageList &list, std::string_view key, std::string_view lang = "");
std::string LookupBuiltInText(std::string_view key, std::string_view lang = "");
std::string LookupApplicationText(std::string_view key, std::string_view lang = "");

// The translation of text, fitted to its letter case; a text that nothing
// translates comes back unchanged. "&" accelerators keep their position.
std::string Translate(const std::string &text, const std::string &lang = "");

// Translate, then fill "%name%" macros. A macro may carry an article prefix:
// "%d_object%" gives "the job" in English, "a munka" / "az állás" in Hungarian,
// and its letter case ("%Field%", "%D_object%") is given to the inserted text.
// params is "name=value;name=value" (each part trimmed); inserted values are
// translated but never searched for macros again.
std::string TranslateFmt(const std::string &text, const std::string &params, const std::string &lang = "");

// One parameter of TranslateFmt. A word (the name of a kind of object, a
// field's caption) is translated, fitted to its macro's letter case and may
// be given an article. Data (a file name, an address, a moment, an error
// text, what a program or a server said) is inserted exactly as it is.
struct TFmtParam {
    std::string Name;
    std::string Value;
    bool IsData = false;
};
inline TFmtParam DataParam(std::string name, std::string value)
{
    return {std::move(name), std::move(value), true};
}
// The same with the parameters given one by one, so a value may hold ";".
std::string TranslateFmt(const std::string &text, const std::vector<TFmtParam> &params, const std::string &lang = "");

// The two steps of Translate: the whole text, else word by word. tags receives
// the grammar tags of the value used.
std::string TranslatePhrase(const std::string &text, const std::string &lang, std::string &tags);
std::string TranslateWord(const std::string &word, const std::string &lang, std::string &tags);

// word translated, with the article that prefix ("d", "od", any "_" ignored)
// selects for it in lang.
std::string InflectWord(const std::string &word, const std::string &prefix, const std::string &lang = "");

} // namespace qv
