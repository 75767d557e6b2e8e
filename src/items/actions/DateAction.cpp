/*
 * Sets the modification and access times of each file that passes the filter. Setup reads only the
 * chosen type's values and parses them once. Type 1 is a fixed local moment, type 2 a shift from
 * the current time, and type 3 a shift from the file's own times; any other type leaves type_ at
 * 0. ProcessFile calls changeTimes, which reaches the file from the scanned root, gets the new
 * times from newTimesOf and sets them. The result is reported with a note that the creation time
 * is never set.
 */
#include "items/actions/DateAction.h"

#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "items/ItemValues.h"
#include "platform/FileError.h"
#include "platform/FileTimes.h"

#include <chrono>
#include <optional>

namespace qv {

namespace {

using Clock = std::chrono::system_clock;

// A flag whose value was never stored takes the editor's default for a new item.
bool flagOr(const TStringList &values, std::string_view name, bool fallback)
{
    const std::string value = values.Values(name);
    // Only "1" counts as on, so a stored "true" or "0" is off.
    return value.empty() ? fallback : value == "1";
}

std::string valueOr(const TStringList &values, std::string_view name, const std::string &fallback)
{
    // Stored empty text is treated the same as a value never stored.
    const std::string value = values.Values(name);
    return value.empty() ? fallback : value;
}

timespec timespecOf(Clock::time_point point)
{
    const auto since = point.time_since_epoch();
    // Flooring rather than truncating keeps tv_nsec in 0..999999999 before the epoch: -1.5 s gives
    // tv_sec -2 and tv_nsec 500000000.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
}

Clock::time_point timePointOf(const timespec &time)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(time.tv_sec) +
                                                                          std::chrono::nanoseconds(time.tv_nsec)));
}

// A day number as stored, or a date (and time) as the user's settings write it.
TDateTime dayNumberOrText(const std::string &text, TDateTime (*fromText)(const std::string &, const TFormatSettings &))
{
    // A dot-decimal day number is tried first; only when that conversion fails is the user's date
    // format tried.
    try {
        return StrDotToFloat(text);
    } catch (const EConvertError &) {
        return fromText(text, CurrentFormatSettings());
    }
}

// The fixed moment of date and time of day in local time, each day taking its
// own daylight-saving offset.
timespec localMoment(const std::string &date, const std::string &time)
{
    // An empty time means the start of the day.
    const TDateTime moment =
        CombineDateTime(dayNumberOrText(date, XStrToDateTime), time.empty() ? 0 : dayNumberOrText(time, XStrToTime));
    TDateTime first = 0, last = 0;
    TryEncodeDate(1, 1, 1, first);
    TryEncodeDate(9999, 12, 31, last);
    // The negated test also rejects NaN. The bounds reach one day past each encoded date, so times
    // during 9999-12-31 still pass.
    if (!(moment > first - 1 && moment < last + 1))
        throw ConversionError(date + " " + time, "date and time");
    return timespecOf(TimePointFromDateTime(moment));
}

timespec shifted(timespec time, std::int64_t seconds)
{
    // seconds may be negative, which moves the time earlier; tv_sec gets no range check.
    time.tv_sec += static_cast<time_t>(seconds);
    return time;
}

} // namespace

TDateSettings TDateSettings::FromValues(const TStringList &values)
{
    TDateSettings settings;
    // Each flag falls back to the struct's own default when it was never stored.
    settings.Creation = flagOr(values, "DateCreation", settings.Creation);
    settings.Modification = flagOr(values, "DateModification", settings.Modification);
    settings.Access = flagOr(values, "DateAccess", settings.Access);
    settings.Type = valueOr(values, "DateType", "1");
    settings.Date = values.Values("DateDate");
    settings.Time = values.Values("DateTime");
    settings.Days = values.Values("DateDays");
    settings.Hours = values.Values("DateHours");
    settings.Direction = valueOr(values, "DateDirection", "-1");
    settings.ShiftDays = values.Values("DateShiftDays");
    settings.ShiftHours = values.Values("DateShiftHours");
    settings.ShiftDirection = valueOr(values, "DateShiftDirection", "-1");
    return settings;
}

void TDateActionThread::Init()
{
    TActionThread::Init();
    Settings = TDateSettings();
    // Parsed state is reset so a reused thread keeps no previous moment or shift.
    type_ = 0;
    fixed_ = {};
    shiftSeconds_ = 0;
}

void TDateActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Dates)), false, false, false,
          TDateSettings::FromValues(values));
}

void TDateActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                              const TStringList &constants, bool deleteSource, int itemType,
                              bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
                              const TDateSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
    // Only the values of the chosen type are read: the others may hold anything.
    type_ = 0;
    // Conversion errors from localMoment propagate out of Setup and leave type_ at 0.
    if (settings.Type == "1") {
        fixed_ = localMoment(settings.Date, settings.Time);
        type_ = 1;
    } else if (settings.Type == "2") {
        // The shift from now is fixed here, but the clock is read again for each file.
        shiftSeconds_ = RelativeSeconds(settings.Direction, settings.Days, settings.Hours);
        type_ = 2;
    } else if (settings.Type == "3") {
        shiftSeconds_ = RelativeSeconds(settings.ShiftDirection, settings.ShiftDays, settings.ShiftHours);
        type_ = 3;
    }
}

void TDateActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                    const std::string &subfolder, std::int64_t size, TDateTime date, int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    const std::string error = changeTimes(path, record);
    // The note is added only on success when creation was asked for.
    const bool ok = error.empty();
    // Never a claim that the creation time was set.
    const std::string note = ok && Settings.Creation ? " " + Translate("(creation date not set: not supported)") : "";
    ReportFileResult(record, ok, "Changed date of ", "change date of", path + note, error);
}

TDateActionThread::NewTimes TDateActionThread::newTimesOf(const std::string &path) const
{
    // Type 1 gives both times the same fixed moment.
    if (type_ == 1)
        return {fixed_, fixed_};
    if (type_ == 2) {
        // Files handled later get later times, because now is read per file.
        const timespec moment = shifted(timespecOf(Clock::now()), shiftSeconds_);
        return {moment, moment};
    }
    // Only type 3 reaches here, since changeTimes returns early for type 0. A shiftSeconds_ of
    // -3600 moves both of the file's times back an hour.
    const FileTimes old = GetFileTimes(path);
    return {shifted(old.Modified, shiftSeconds_), shifted(old.Accessed, shiftSeconds_)};
}

std::string TDateActionThread::changeTimes(const std::string &path, TFileRecord *record)
{
    // An unknown type fails every file, naming the stored type text.
    if (type_ == 0)
        return Translate("the date type is unknown:") + " " + Settings.Type;
    try {
        // Through the folder reached from the scanned one, never through a link put in its place.
        const std::string reached = PathFromRoot(path);
        const NewTimes times = newTimesOf(reached);
        // NewDate shows the modification value even when only access is chosen. It is stored
        // before the creation-only check, so the record gets it even when that check fails.
        if (record)
            record->SetValue("NewDate", XDateTimeToStr(DateTimeFromTimePoint(timePointOf(times.Modified))));
        // With only creation chosen there is nothing settable, so this counts as a failure.
        if (!Settings.Modification && !Settings.Access && Settings.Creation)
            return Translate("creation date not set: not supported");
        // A time that is not chosen is passed as nullopt.
        SetFileTimes(reached, Settings.Modification ? std::optional(times.Modified) : std::nullopt,
                     Settings.Access ? std::optional(times.Accessed) : std::nullopt);
    } catch (const FileError &e) {
        // A FileError from reaching, reading or setting the file becomes that file's error text;
        // other exceptions propagate.
        return e.SystemText();
    }
    return "";
}

} // namespace qv
