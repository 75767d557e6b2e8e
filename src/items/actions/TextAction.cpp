#include "items/actions/TextAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/files/TextFile.h"
#include "framework/text/Translation.h"
#include "framework/text/Wildcard.h"
#include "items/ItemValues.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/Utf8Text.h"
#include "regex/Regex.h"

namespace qv {

namespace {

constexpr char PlainText[] = "1";
constexpr char Wildcards[] = "2";
constexpr char RegularExpression[] = "3";

// Whether newText can be written in the encoding text was read in: a text
// with a mark that was valid UTF-8 must stay so (UTF-16 takes nothing else);
// other bytes are written as they are.
bool newTextFits(const std::string &text, const std::string &newText, TextFileEncoding encoding)
{
    return encoding == teNone || IsValidUtf8(newText) || !IsValidUtf8(text);
}

} // namespace

TTextSettings TTextSettings::FromValues(const TStringList &values)
{
    TTextSettings settings;
    settings.Find = values.Values("Path");
    settings.Replace = values.Values("PathReplace");
    settings.CaseSensitive = FlagValue(values, "PathCaseSensitive");
    settings.MatchType = DefaultIfEmpty(values.Values("PathMatchType"), Wildcards);
    return settings;
}

void TTextActionThread::Init()
{
    TActionThread::Init();
    Settings = TTextSettings();
    wildcards_.reset();
    regex_.reset();
}

void TTextActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::TextReplace)), false, false, false,
          TTextSettings::FromValues(values));
}

void TTextActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                              const TStringList &constants, bool deleteSource, int itemType, bool includeSubfolders,
                              bool keepFolderStructure, bool keepRootFolder, const TTextSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
    Settings.Find = ExpandConstants(settings.Find, constants);
    Settings.Replace = settings.MatchType == RegularExpression
                           ? ExpandConstantsInTemplate(settings.Replace, constants)
                           : ExpandConstants(settings.Replace, constants);
    wildcards_.reset();
    regex_.reset();
}

void TTextActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                    const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    int count = 0;
    std::string error;
    std::unique_ptr<FileReplacement> content;
    try {
        error = replaceIn(path, count, content);
    } catch (const FileError &e) {
        error = e.SystemText();
    }
    const auto report = [this, record, path, count, error](int placeError) {
        const std::string message = placeError ? SystemErrorText(placeError) : error;
        const bool ok = message.empty();
        if (record && ok)
            record->SetValue("Replacements", std::to_string(count));
        ReportFileResult(record, ok, "Done " + std::to_string(count), "do", "replacements in " + path, message);
    };
    // A job's rewrites go in place a batch at a time; a test run's at once.
    if (!Standalone) {
        replacements_.Add(std::move(content), ReplaceRule::UnlessReadOnly, report);
        return;
    }
    int placeError = 0;
    try {
        if (content)
            PlaceRewrite(*content, path);
    } catch (const FileError &e) {
        placeError = e.Code();
    }
    report(placeError);
}

void TTextActionThread::Dismiss(const std::string &path)
{
    if (!Logs(LogDetail))
        return;
    // Told in its turn, after the files before it.
    replacements_.Add(nullptr, ReplaceRule::UnlessReadOnly, [this, path](int) { TActionThread::Dismiss(path); });
}

void TTextActionThread::FilesDone()
{
    replacements_.Flush();
}

void TTextActionThread::Execute()
{
    // A run that an error ended skips FilesDone: what is done is told, what
    // waits is dropped as it is.
    const ScopedBatchEnd end(replacements_);
    TActionThread::Execute();
}

std::string TTextActionThread::replaceIn(const std::string &path, int &count,
                                         std::unique_ptr<FileReplacement> &content)
{
    InPlaceRewrite file(path);
    CheckOpenedFromRoot(path, file.Descriptor());
    const std::string bytes = file.ReadAll();
    TextFileEncoding encoding = teNone;
    std::string text;
    DecodeTextFile(bytes, encoding, text);
    const std::string newText = Replaced(text, count);
    if (const int stop = stoppedBy()) {
        // What was replaced before the limit is no answer for the whole text.
        count = 0;
        return Translate(RegExStopText(stop));
    }
    if (count == 0)
        return "";
    // A lone surrogate or an odd last byte would not come back as it was.
    if (EncodeTextFile(text, encoding) != bytes) {
        count = 0;
        return Translate("the file's UTF-16 text is damaged and cannot be written back unchanged");
    }
    if (!newTextFits(text, newText, encoding)) {
        count = 0;
        return Translate("the new text is no valid UTF-8 and cannot be written in the file's encoding");
    }
    // Handed on only once written whole: a write that fails (a full disk)
    // leaves nothing to put in place.
    std::unique_ptr<FileReplacement> written = file.NewContent(path);
    written->Write(EncodeTextFile(newText, encoding));
    content = std::move(written);
    return "";
}

WildcardReplacer &TTextActionThread::wildcardReplacer()
{
    if (!wildcards_)
        wildcards_.emplace(Settings.Find, Settings.Replace, Settings.CaseSensitive, false, false);
    return *wildcards_;
}

RegExReplacer &TTextActionThread::regExReplacer()
{
    if (!regex_)
        regex_.emplace(Settings.Find, Settings.Replace, !Settings.CaseSensitive, false, RegExUnits::Utf8Characters);
    return *regex_;
}

int TTextActionThread::stoppedBy() const
{
    if (Settings.MatchType == Wildcards && wildcards_)
        return wildcards_->StoppedBy();
    if (Settings.MatchType == RegularExpression && regex_)
        return regex_->StoppedBy();
    return 0;
}

std::string TTextActionThread::Replaced(const std::string &text, int &count)
{
    count = 0;
    // An empty mask or pattern would match between every two characters.
    if (Settings.Find.empty())
        return text;
    std::string result;
    if (Settings.MatchType == PlainText)
        result = ReplaceText(text, Settings.Find, Settings.Replace, Settings.CaseSensitive, count);
    else if (Settings.MatchType == Wildcards)
        result = wildcardReplacer().Replace(text, count);
    else if (Settings.MatchType == RegularExpression)
        result = regExReplacer().Replace(text, count);
    return count > 0 ? result : text;
}

} // namespace qv
