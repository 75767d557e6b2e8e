/*
 * Tests Translate, TranslateFmt, InflectWord and the lookups behind them. The texts come from the
 * built-in English and Hungarian tables and from a program table reached through the lookup hook.
 * The hook and the current language are process-wide, so the fixture sets them up before each test
 * and puts them back afterwards. Cases cover letter case and accelerators, whole-phrase versus
 * word-by-word lookup, and the macro case and article prefixes in %name% macros. Others cover data
 * parameters inserted unchanged, the contents of the built-in tables, and threads translating at
 * once.
 */
#include "framework/text/Translation.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace qv;

// The program's own table, consulted before the built-in ones through the hook;
// each test starts from an empty one and the hook is put back afterwards.
class Translation : public ::testing::Test {
protected:
    // A function-local static gives the hook one list that lasts across tests; SetUp empties it
    // for each one.
    static TLanguageList &Overrides()
    {
        static TLanguageList list;
        return list;
    }
    // Adapts the override list to the hook signature, so Translate reads it before the built-in
    // tables.
    static std::string LookupOverride(std::string_view key, std::string_view lang)
    {
        return LookupText(Overrides(), key, lang);
    }

    void SetUp() override
    {
        // Assigning a fresh list drops any lines added by an earlier test.
        Overrides() = TLanguageList();
        SetTranslationLookupHook(&LookupOverride);
        // Stored so that TearDown can restore whatever language was current.
        previousLanguage = CurrentLanguage();
        SetCurrentLanguage("en");
    }
    // Later tests in the same process expect the language they started with.
    void TearDown() override
    {
        // LookupApplicationText is reinstated because it is the default hook, as
        // TheDefaultHookReadsTheApplicationTable shows.
        SetTranslationLookupHook(&LookupApplicationText);
        SetCurrentLanguage(previousLanguage);
    }

    std::string previousLanguage;
};

struct Case {
    std::string text, lang, expected;
};

// Whole keys are tried before splitting the text into words. The input's letter case is copied
// onto the translation, so "CANCEL" gives "MÉGSE". An accelerator "&" keeps its letter position:
// "E&xit" becomes "K&ilép". Texts with no entry, and unknown languages, come back unchanged.
TEST_F(Translation, WholeTextsAndWordsKeepLetterCaseAndAccelerators)
{
    const Case cases[] = {
        {"Cancel", "en", "Cancel"},
        {"CANCEL", "hu", "MÉGSE"},
        {"&Cancel", "hu", "&Mégse"},
        {"Cancel and Ok", "hu", "Mégse és Ok"},        // no whole key: word by word
        {"&File", "hu", "&Állomány"},
        {"E&xit", "hu", "K&ilép"},
        {"Save as", "hu", "Mentés másként"},           // whole key before words
        {"File name: a.txt", "hu", "Állomány név: a.txt"},
        {"Are you sure you want to abort the operation?", "hu",
         "Biztosan meg szeretné szakítani a műveletet?"},
        {"Aborted", "hu", "Megszakítva"},
        {"12.5%, 3/4 - (7)", "hu", "12.5%, 3/4 - (7)"}, // nothing to translate
        {"", "hu", ""},
        {"Tom & Jerry", "hu", "Tom & Jerry"},          // a lone "&" is kept
        {"Save && Close", "hu", "Mentés && Bezárás"},
        {"Cancel", "de", "Cancel"},                    // unknown language
        {"None %o_d_object% could be deleted because there are %referencing% referencing it.", "en",
         "None %o_d_object% could be deleted because there are %referencing% referencing it."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Translate(c.text, c.lang), c.expected) << c.text << " in " << c.lang;
}

// Translate with no language uses CurrentLanguage. "EN" then selects the English table, and
// LookupBuiltInText with no language reads it too.
TEST_F(Translation, AnEmptyLanguageMeansTheCurrentOne)
{
    SetCurrentLanguage("hu");
    EXPECT_EQ(Translate("Cancel"), "Mégse");
    SetCurrentLanguage("EN"); // language codes ignore case
    EXPECT_EQ(Translate("Cancel"), "Cancel");
    EXPECT_EQ(LookupBuiltInText("am_"), "am");
}

// Keys match regardless of Unicode letter case. Translate copies the input's case onto the value,
// while LookupText returns the stored value as it is.
TEST_F(Translation, KeysAreFoundWithoutRegardToUnicodeLetterCase)
{
    Overrides().Language("hu").AddLine("állás=pozíció");
    EXPECT_EQ(Translate("ÁLLÁS", "hu"), "POZÍCIÓ");
    EXPECT_EQ(Translate("Állás", "hu"), "Pozíció");
    EXPECT_EQ(LookupText(Overrides(), "ÁlLáS", "HU"), "pozíció");
}

// Lines are "key=value". An empty value falls through to the built-in table, and for a repeated
// key the earlier line is used. With the hook set to nullptr only the built-in tables answer, so
// "Insert" stays "Insert" in English and becomes "Beszúrás" in Hungarian.
TEST_F(Translation, TheProgramsTableStandsInFrontOfTheBuiltInOnes)
{
    TTranslationTable &en = Overrides().Language("en");
    en.AddLine("insert=new");
    en.AddLine("modify %object%=edit %object%");
    en.AddLine("cancel="); // an empty value is no translation: the built-in one is used
    en.AddLine("insert=first line wins");
    Overrides().Language("hu").AddLine("insert=új");

    EXPECT_EQ(Translate("&Insert", "en"), "&New");
    EXPECT_EQ(Translate("Insert", "hu"), "Új");
    EXPECT_EQ(Translate("Cancel", "en"), "Cancel");
    EXPECT_EQ(TranslateFmt("Modify %object%", "object=job", "en"), "Edit job");

    SetTranslationLookupHook(nullptr);
    EXPECT_EQ(Translate("Insert", "en"), "Insert");
    EXPECT_EQ(Translate("Insert", "hu"), "Beszúrás");
}

// ApplicationLanguages is a process-wide table that SetUp does not clear, so the "qa" line stays
// for later tests in the same process. A language with no line gives "".
TEST_F(Translation, TheDefaultHookReadsTheApplicationTable)
{
    SetTranslationLookupHook(&LookupApplicationText);
    ApplicationLanguages().Language("qa").AddLine("save=store");
    EXPECT_EQ(LookupApplicationText("SAVE", "qa"), "store");
    EXPECT_EQ(Translate("Save", "qa"), "Store");
    EXPECT_EQ(LookupApplicationText("save", "en"), "");
}

// A "_harbingers" ending asks for the line keyed by the whole text. Without such a line the base
// word's plain translation is used, from either table. A word with no translation is returned
// without the ending, and a bare "_harbingers" stays as it is.
TEST_F(Translation, TheAccusativeMarkerAsksForTheAccusativeLine)
{
    Overrides().Language("hu").AddLine("job=munka");
    Overrides().Language("hu").AddLine("jobs=munkák");
    Overrides().Language("hu").AddLine("jobs_harbingers=munkákat");
    const Case cases[] = {
        {"jobs_harbingers", "hu", "munkákat"},
        {"Jobs_harbingers", "hu", "Munkákat"},
        {"job_harbingers", "hu", "munka"}, // no accusative line: the plain translation
        {"Source_harbingers", "hu", "Forrás"},
        {"widget_harbingers", "hu", "widget"},
        {"_harbingers", "hu", "_harbingers"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Translate(c.text, c.lang), c.expected) << c.text;
}

// params is a "name=value;name=value" string, parsed by TranslateFmt.
struct FmtCase {
    std::string text, params, lang, expected;
};

// The template is translated first, then each %name% is filled with its translated value. The
// macro's case shapes the value: "%Field%" capitalises it and "%FIELD%" uppercases it. A prefix
// such as "d_" or "o_d_" puts the matching article in front. Parameter text may have spaces around
// names and values and a trailing ";". Macros with no matching parameter are left in place.
TEST_F(Translation, MacrosTakeTheParametersCaseAndArticle)
{
    Overrides().Language("hu").AddLine("job=munka");
    const std::string cannot = "%d_object% cannot be deleted because there are %referencing% referencing it.";
    const FmtCase cases[] = {
        {"new %object%", "object=job", "en", "new job"},
        {cannot, "object=job;referencing=jobs", "en", "the job cannot be deleted because there are jobs referencing it."},
        {"%D" + cannot.substr(2), "object=job;referencing=jobs", "en",
         "The job cannot be deleted because there are jobs referencing it."},
        {"this %field% is already used.", "field=name", "en", "this name is already used."},
        {"this %field% is already used.", "  field = name ; ", "en", "this name is already used."},
        {"%Field% must be filled.", "field=e-mail", "en", "E-mail must be filled."},
        {"%FIELD% is invalid.", "field=name", "en", "Name is invalid."}, // the table's "%Field%" wins
        {"Check %FIELD%", "field=name", "en", "Check NAME"},
        {"%Field% cannot be less than \"%s\".", "field=size", "en", "Size cannot be less than \"%s\"."},
        {"Data %o_d_object% have been changed.", "object=job", "en", "Data of the job have been changed."},
        {"Error loading %object% [%exception%]", "exception=disk full;object=job", "en",
         "Error loading job [disk full]"},
        {"Left %unknown% and %d", "object=job", "en", "Left %unknown% and %d"},
        {"new %object%", "", "en", "new %object%"},
        {"%d_object% x", "object=", "en", " x"}, // no article in front of nothing
        // Hungarian: "a" before a consonant, "az" before a vowel, capitalised by the macro.
        {cannot, "object=job;referencing=műveletek", "hu", "a munka nem törölhető, mert műveletek hivatkoznak rá."},
        {"%D" + cannot.substr(2), "object=állás;referencing=műveletek", "hu",
         "Az állás nem törölhető, mert műveletek hivatkoznak rá."},
        {"%Field% must be filled.", "field=Name", "hu", "A név kitöltése kötelező."},
        {"%Field% must be filled.", "field=e-mail", "hu", "Az e-mail kitöltése kötelező."},
        {"%Field% cannot be longer than %d characters.", "field=name", "hu",
         "A név nem lehet hosszabb %d karakternél."},
        {"New %object%", "object=job", "hu", "Új munka"},
        {"Data %o_d_object% have been changed.", "object=job", "hu", "A munka adatai megváltoztak."},
    };
    for (const FmtCase &c : cases)
        EXPECT_EQ(TranslateFmt(c.text, c.params, c.lang), c.expected) << c.text << " with " << c.params;
}

// The action value is translated as a phrase, so "to delete" becomes "törölni". The "_harbingers"
// object picks the accusative line when one exists and falls back to the plain "forrás" when none
// does.
TEST_F(Translation, ConfirmationWithActionAndAccusativeObject)
{
    Overrides().Language("hu").AddLine("jobs=munkák");
    Overrides().Language("hu").AddLine("jobs_harbingers=munkákat");
    const std::string ask = "Are you sure you want %action% the selected %object%?";
    EXPECT_EQ(TranslateFmt(ask, "action=to delete;object=jobs_harbingers", "en"),
              "Are you sure you want to delete the selected jobs?");
    EXPECT_EQ(TranslateFmt(ask, "action=to delete;object=jobs_harbingers", "hu"),
              "Biztosan szeretné törölni a kiválasztott munkákat?");
    EXPECT_EQ(TranslateFmt(ask, "action=to remove;object=source_harbingers", "hu"),
              "Biztosan szeretné eltávolítani a kiválasztott forrás?");
}

// Values are written to the output and the scan continues after them, so nothing inserted is
// scanned for macros again.
TEST_F(Translation, InsertedValuesAreNeverExpandedAgain)
{
    // A value holding its own macro is inserted once (no endless expansion)...
    EXPECT_EQ(TranslateFmt("new %object%", "object=%object%", "en"), "new %object%");
    EXPECT_EQ(TranslateFmt("%object% and %object%", "object=a %d_object% b", "en"), "a %d_object% b and a %d_object% b");
    // ...and a later parameter does not reach into an earlier value.
    EXPECT_EQ(TranslateFmt("%object%: %field%", "object=100%field%;field=name", "en"), "100%field%: name");
    // A "%" before the name that belongs to nothing is no macro opener.
    EXPECT_EQ(TranslateFmt("%object%object%", "object=job", "en"), "jobobject%");
}

// The TFmtParam overloads skip parsing the "name=value;" string, so values may contain "=" and
// ";". A braced list works the same way.
TEST_F(Translation, StructuredParametersMayHoldSeparators)
{
    const std::vector<qv::TFmtParam> params{{"object", "job"}, {"exception", "bad value: a=1; b=2"}};
    EXPECT_EQ(TranslateFmt("Error saving %object% [%exception%]", params, "en"),
              "Error saving job [bad value: a=1; b=2]");
    EXPECT_EQ(TranslateFmt("%Field% must be filled.", {{"field", "name"}}, "hu"), "A név kitöltése kötelező.");
}

// File names, addresses, moments and error texts are shown as they are:
// neither the macro's letter case nor the tables change them, and no article
// goes in front; a word beside them still takes both.
TEST_F(Translation, DataIsInsertedExactlyAsItIs)
{
    // A DataParam value is inserted byte for byte: the macro's case is not applied, no table
    // lookup is done, and no article is added. Ordinary parameters in the same text still get
    // both.
    const struct {
        std::string text;
        std::vector<qv::TFmtParam> params;
        std::string lang, expected;
    } cases[] = {
        {"Error viewing file %file%: %reason%.",
         {qv::DataParam("file", "/Home/NOTES.TXT"), qv::DataParam("reason", "EEEE")}, "en",
         "Error viewing file /Home/NOTES.TXT: EEEE."},
        {"%Field% is %FILE%", {{"field", "name"}, qv::DataParam("file", "Modify Prices.txt")}, "en",
         "Name is Modify Prices.txt"},
        {"%D_object%: %d_path%", {{"object", "job"}, qv::DataParam("path", "copy")}, "hu", "A munka: copy"},
    };
    Overrides().Language("hu").AddLine("job=munka");
    for (const auto &c : cases)
        EXPECT_EQ(TranslateFmt(c.text, c.params, c.lang), c.expected) << c.text;
}

// The prefix names the article rows. For "d" in Hungarian, "Ügy" receives "az ", which is the dm_
// row shown in SettingsRows. If no row exists, or the prefix is empty, the word is returned alone.
// An empty row such as Hungarian "o_" also adds nothing.
TEST_F(Translation, InflectWordFallsBackThroughTheArticleKeys)
{
    Overrides().Language("en").AddLine("x_=some ");
    EXPECT_EQ(InflectWord("job", "d_", "en"), "the job");
    EXPECT_EQ(InflectWord("job", "D_", "en"), "The job");
    EXPECT_EQ(InflectWord("job", "o_d_", "en"), "of the job");
    EXPECT_EQ(InflectWord("job", "x", "en"), "some job");   // neither xm_ nor xn_: x_
    EXPECT_EQ(InflectWord("job", "zz", "en"), "job");       // no article key at all
    EXPECT_EQ(InflectWord("job", "", "en"), "job");
    EXPECT_EQ(InflectWord("Ügy", "d", "hu"), "az Ügy");
    EXPECT_EQ(InflectWord("job", "o_", "hu"), "job");       // "o_" is empty in Hungarian
}

// Text after kTagSeparator in a value is a tag, not part of the translation. TranslatePhrase
// strips it and reports it, and the "x" tag makes InflectWord use the "dx_" row. A hyphenated
// compound is translated part by part and reports no tags.
TEST_F(Translation, TagsAfterTheSeparatorSelectTheArticle)
{
    TTranslationTable &hu = Overrides().Language("hu");
    hu.Add("team", std::string("csapat") + kTagSeparator + "x");
    hu.AddLine("dx_=egy ");
    std::string tags;
    EXPECT_EQ(TranslatePhrase("Team", "hu", tags), "Csapat");
    EXPECT_EQ(tags, "x");
    EXPECT_EQ(InflectWord("team", "d", "hu"), "egy csapat");
    EXPECT_EQ(TranslateWord("team-name", "hu", tags), "csapat-név");
    EXPECT_EQ(tags, "");
}

TEST(TranslationTables, BuiltInTablesHoldEveryKey)
{
    const TTranslationTable *en = BuiltInTable("en");
    const TTranslationTable *hu = BuiltInTable("HU");
    ASSERT_TRUE(en && hu);
    EXPECT_EQ(BuiltInTable("de"), nullptr);
    // The counts fix the table sizes, so adding or removing a built-in key means updating them.
    EXPECT_EQ(en->Count(), 199);
    EXPECT_EQ(hu->Count(), 196);
    // The skipped English keys are allowed to have no Hungarian value. A key counts as missing
    // when Lookup returns empty, which is the same test Translate uses to fall through.
    for (const auto &line : en->Lines()) {
        if (line.key == "basic colors" || line.key == "d_" || line.key == "od_" || line.key == "o_")
            continue;
        EXPECT_FALSE(hu->Lookup(line.key).empty()) << "no Hungarian for " << line.key;
    }
    for (const auto &line : hu->Lines())
        EXPECT_FALSE(en->Lookup(line.key).empty()) << "Hungarian key unknown in English: " << line.key;
}

// Rows with an empty Hungarian column are checked only in English. An unknown language code
// returns "".
TEST(TranslationTables, SettingsRows)
{
    const struct {
        std::string key, en, hu;
    } rows[] = {
        {"am_", "am", "de"},
        {"pm_", "pm", "du"},
        {"d_", "the ", ""},
        {"dm_", "the ", "az "},
        {"dn_", "the ", "a "},
        {"o_", "of ", ""},
        {"od_", "of the ", ""},
        {"odm_", "of the ", "az "},
        {"odn_", "of the ", "a "},
        {"monosyllables_", "aeiou", "aáeéiíoóöőuúüű"},
        {"dated_", "d", "n"},
        {"datem_", "m", "h"},
        {"datey_", "y", "é"},
        {"timeh_", "h", "ó"},
        {"timem_", "m", "p"},
        {"times_", "s", "m"},
        {"timet_", "t", "n"},
        {"dateformat_", "M/d/yyyy", "yyyy.MM.dd."},
        {"timeformat_", "h:mm:ss tt", "H:mm:ss"},
        {"numberformat_", ",.", " ,"},
        {"currencyformat_", "2USD", "0HUF"},
        {"language_", "english", "magyar"},
        {"%field% must be filled.", "%Field% must be filled.", "%d_field% kitöltése kötelező."},
        {"None %o_d_object% could be deleted because there are %referencing% referencing it.",
         "None %o_d_object% could be deleted because there are %referencing% referencing it.", ""},
        {"new %object%", "new %object%", "új %object%"},
        {"modify %object%", "modify %object%", "%object% módosítása"},
        {"are you sure you want %action% the selected %object%?",
         "are you sure you want %action% the selected %object%?",
         "biztosan szeretné %action% a kiválasztott %object%?"},
        {"to delete", "to delete", "törölni"},
        {"to remove", "to remove", "eltávolítani"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(LookupBuiltInText(row.key, "en"), row.en) << row.key;
        if (!row.hu.empty()) {
            EXPECT_EQ(LookupBuiltInText(row.key, "hu"), row.hu) << row.key;
        }
    }
    EXPECT_EQ(LookupBuiltInText("cancel", "xx"), "");
}

// Worker threads translate their log texts while the tables may still be
// built on first use (ctest runs each test in a process of its own), each
// language's table by whichever thread asks first.
TEST(TranslationTables, WorkerThreadsTranslateConcurrently)
{
    // Two threads per language, so two threads can build the same table at the same moment.
    const std::string languages[] = {"hu", "en", "hu", "en"};
    std::vector<std::string> results(std::size(languages));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            // Repeating the call keeps each thread translating for a while, widening the window in
            // which the threads overlap.
            for (int i = 0; i < 200; ++i)
                results[t] = TranslateFmt("%Field% must be filled.", "field=name", languages[t]);
        });
    for (std::thread &t : threads)
        t.join();
    for (std::size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], languages[t] == "hu" ? "A név kitöltése kötelező." : "Name must be filled.");
}

} // namespace
