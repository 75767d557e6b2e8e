/*
 * Builds the display-only "_Path" and "_Filename" values that the job editor's source and action
 * lists show for an item. AddSourceDisplayValues and AddActionDisplayValues read the item's "Type"
 * and pick a text for each kind through sourcePath, sourceFilename or actionPath, then write both
 * values. A "Type" that is not a number becomes -1, which reaches the default branch of every
 * switch and gives empty texts. Account items load the named account through the descriptors in
 * TItemAccounts on each call, so the label follows the stored account's current name.
 */
#include "engine/ItemDisplayValues.h"

#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValue.h"
#include "platform/net/HttpDownload.h"

#include <optional>

namespace qv {

namespace {

// Both names begin with "_", so IsDisplayValueName recognises them and RemoveDisplayValues strips
// them again.
constexpr char PathValue[] = "_Path";
constexpr char FilenameValue[] = "_Filename";

// A list must show something for an item whatever its values hold, so a type
// that is no number is simply unknown here (the run reports it).
std::optional<int> itemType(const TStringList &values)
{
    // XStrToInt throws EConvertError for text that is no number, so "" or "abc" give nullopt,
    // which the callers turn into -1.
    try {
        return XStrToInt(values.Values("Type"));
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// A stored account as the lists show it; empty texts when it does not load.
struct AccountShown {
    std::string Name;
    std::string ServerType;
};

// A null descriptor, an empty key or a failed load all give two empty texts, so accountLabel falls
// back to the reference or the kind's word.
AccountShown loadAccount(TRegistryObjectDescriptor *kind, const std::string &key)
{
    if (!kind || key.empty())
        return {};
    TStringList fields;
    if (!kind->LoadFields(fields, key))
        return {};
    return {kind->GetFieldValue("Name", fields), kind->GetFieldValue("ServerType", fields)};
}

// "[name] " of the account an item names: the stored account's name, else the
// stored reference itself, else the kind's word; the text after it follows.
std::string accountLabel(const std::string &name, const std::string &reference, const char *kindWord)
{
    // For example, name "" and reference "k7" give "[k7] ", and with both empty the result is
    // "[Ftp account] ".
    const std::string shown = !name.empty() ? name : !reference.empty() ? reference : kindWord;
    return "[" + shown + "] ";
}

std::string ftpAccountPath(const TStringList &values, const TItemAccounts &accounts)
{
    const std::string reference = values.Values("Account");
    return accountLabel(loadAccount(accounts.Ftp, reference).Name, reference, "Ftp account") + values.Values("Path");
}

std::string filterFilename(const TStringList &values)
{
    // The filename filter is shown only when its flag is exactly "1"; any other flag value shows
    // nothing, even if a pattern is stored.
    return values.Values("FilterFilenameEnabled") == "1" ? values.Values("FilterFilename") : std::string();
}

std::string emailSourcePath(const TStringList &values, const TItemAccounts &accounts)
{
    const std::string reference = values.Values("Account");
    const AccountShown account = loadAccount(accounts.Email, reference);
    // Only an IMAP4 mailbox has folders; a POP3 one has none to show.
    const std::string folder = account.ServerType == "2" ? values.Values("Path") : std::string();
    return accountLabel(account.Name, reference, "E-mail account") + folder;
}

std::string emailActionPath(const TStringList &values, const TItemAccounts &accounts)
{
    const std::string reference = values.Values("Account");
    std::string recipients;
    // To, CC and BCC are joined in that order with ";" between them into one recipients text.
    for (const char *field : {"To", "CC", "BCC"})
        AppendWithSeparator(recipients, values.Values(field), ";");
    return accountLabel(loadAccount(accounts.Email, reference).Name, reference, "E-mail account") + recipients;
}

std::string sourcePath(int type, const TStringList &values, const TItemAccounts &accounts)
{
    // Numbers outside the enum, including the -1 for an unreadable type, reach the default branch
    // and show an empty path.
    switch (TSourceType(type)) {
    case TSourceType::File: case TSourceType::Folder:
        return values.Values("Path");
    case TSourceType::Http:
        // The list is no place for a password.
        return UrlWithoutUserInfo(values.Values("Path"));
    case TSourceType::Mail:
        return emailSourcePath(values, accounts);
    case TSourceType::Ftp:
        return ftpAccountPath(values, accounts);
    default:
        return {};
    }
}

std::string sourceFilename(int type, const TStringList &values)
{
    switch (TSourceType(type)) {
    // File and Http sources store a filename of their own, while the folder-like kinds show only
    // their filter pattern.
    case TSourceType::File: case TSourceType::Http:
        return values.Values("Filename");
    case TSourceType::Folder: case TSourceType::Mail: case TSourceType::Ftp:
        return filterFilename(values);
    default:
        return {};
    }
}

std::string actionPath(int type, const TStringList &values, const TItemAccounts &accounts)
{
    switch (TActionType(type)) {
    case TActionType::Copy: case TActionType::Move: case TActionType::Rename:
    case TActionType::Zip: case TActionType::Unzip: case TActionType::Command:
        return values.Values("Path");
    case TActionType::Attributes:
        return DescribeAttributeValues(values);
    case TActionType::Dates:
        return DescribeDateValues(values);
    case TActionType::TextReplace:
        // For example, Path "foo" and PathReplace "bar" show as "replace foo to bar".
        return "replace " + values.Values("Path") + " to " + values.Values("PathReplace");
    case TActionType::Email:
        return emailActionPath(values, accounts);
    case TActionType::Ftp:
        return ftpAccountPath(values, accounts);
    default:
        return {};
    }
}

// "-1" gives no letter, "0" gives the lower-case letter, and any other text gives the upper-case
// one; for example, "1" with 'A' and 'a' gives "A".
std::string attributeLetter(const std::string &value, char upper, char lower)
{
    if (value == "-1")
        return {};
    return std::string(1, value == "0" ? lower : upper);
}

std::string relativeDescription(const TStringList &values, const char *days, const char *hours,
                                const char *direction, const char *from)
{
    // Empty day or hour values show as "0". For example, days "3", hours "" and direction "-1"
    // with " from now" give "3 days and 0 hours backwards from now"; any direction other than "-1"
    // reads as forward.
    const auto orZero = [](const std::string &text) { return text.empty() ? std::string("0") : text; };
    return orZero(values.Values(days)) + " days and " + orZero(values.Values(hours)) + " hours " +
           (values.Values(direction) == "-1" ? "backwards" : "forward") + from;
}

std::string fixedDateDescription(const TStringList &values)
{
    // The stored date part and time part are parsed separately and combined; StrDotToFloat throws
    // EConvertError on text that does not convert.
    try {
        return DayNumberText(
            CombineDateTime(StrDotToFloat(values.Values("DateDate")), StrDotToFloat(values.Values("DateTime"))));
    } catch (const EConvertError &) {
        // A list row must still show; the editor and the run report the bad value.
        return {};
    }
}

} // namespace

bool IsDisplayValueName(const std::string &name)
{
    return !name.empty() && name.front() == '_';
}

void RemoveDisplayValues(TStringList &values)
{
    // The loop walks backwards so that deleting entry i does not shift the entries still to be
    // visited.
    for (int i = values.Count() - 1; i >= 0; --i)
        if (IsDisplayValueName(values.Names(i)))
            values.Delete(i);
}

void AddSourceDisplayValues(TStringList &values, const TItemAccounts &accounts)
{
    const int type = itemType(values).value_or(-1);
    const std::string path = sourcePath(type, values, accounts);
    const std::string filename = sourceFilename(type, values);
    values.SetValue(PathValue, path);
    values.SetValue(FilenameValue, filename);
}

void AddActionDisplayValues(TStringList &values, const TItemAccounts &accounts)
{
    // Every action kind shows its filename filter, whatever its type.
    const std::string path = actionPath(itemType(values).value_or(-1), values, accounts);
    const std::string filename = filterFilename(values);
    values.SetValue(PathValue, path);
    values.SetValue(FilenameValue, filename);
}

std::string DescribeAttributeValues(const TStringList &values)
{
    // The letters come in the fixed order archive, system, hidden, read-only; values "1", "-1",
    // "0", "1" give "AhR".
    return attributeLetter(values.Values("AttributeArchive"), 'A', 'a') +
           attributeLetter(values.Values("AttributeSystem"), 'S', 's') +
           attributeLetter(values.Values("AttributeHidden"), 'H', 'h') +
           attributeLetter(values.Values("AttributeReadonly"), 'R', 'r');
}

std::string DayNumberText(TDateTime value)
{
    // The bounds are the day numbers of the first and last days of the years 1 to 9999; one day is
    // subtracted from or added to them, so every moment of those two days still counts.
    TDateTime first = 0, last = 0;
    TryEncodeDate(1, 1, 1, first);
    TryEncodeDate(9999, 12, 31, last);
    if (IsNullDate(value) || value <= first - 1 || value >= last + 1)
        return {};
    return XDateTimeToStr(value);
}

std::string DescribeDateValues(const TStringList &values)
{
    // "1" is a fixed date, "2" is an offset from now, and "3" is a shift from the file's current
    // date, each with its own value names; any other type shows nothing.
    const std::string type = values.Values("DateType");
    if (type == "1")
        return fixedDateDescription(values);
    if (type == "2")
        return relativeDescription(values, "DateDays", "DateHours", "DateDirection", " from now");
    if (type == "3")
        return relativeDescription(values, "DateShiftDays", "DateShiftHours", "DateShiftDirection", " from current");
    return {};
}

} // namespace qv
