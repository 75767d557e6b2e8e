/*
 * Describes the stored job collection: defaults, the list's fields and columns, column texts, and
 * access to each job's scheduled task. Whether the scheduler is available is checked once in the
 * constructor, and that answer fixes the columns and guards every later scheduler call. Scheduler
 * failures are caught and turned into "no task", "not missing" or a silent no-op, so the job list
 * keeps working without a scheduler. Stored dates go through storedDate, so bad text counts as
 * absent.
 */
#include "engine/Job.h"

#include "engine/ItemDisplayValues.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValue.h"

#include <cmath>

namespace qv {

namespace {

// TDateTime counts days, so one millisecond is 1/86400000 of a day; GetLatestExecutionDate uses it
// as its tolerance.
constexpr double OneMillisecond = 1.0 / (24.0 * 60 * 60 * 1000);

// The flag name of the deciding outcome; its job key is the flag name + "Job".
const char *followUpFlag(const TRunOutcome &outcome)
{
    // The checks run in priority order: an outcome with both MajorError and SourcesFound gives
    // "ExecuteMajor", and the job is then looked up under "ExecuteMajorJob".
    if (outcome.MajorError)
        return "ExecuteMajor";
    if (outcome.MinorError)
        return "ExecuteMinor";
    if (outcome.SourcesFound)
        return "ExecuteOne";
    return "ExecuteNo";
}

bool isAvailable(TaskScheduler *scheduler)
{
    try {
        // A null scheduler and one whose check throws both count as unavailable.
        return scheduler && scheduler->IsAvailable();
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<TDateTime> storedDate(const std::string &text)
{
    try {
        // Empty or malformed text gives nullopt instead of an exception, so one bad record cannot
        // break a list or a comparison.
        return StrDotToFloat(text);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

} // namespace

TJob::TJob(std::shared_ptr<TaskScheduler> scheduler, const TFormClass *editFormClass)
    : TQuorvixObjectDescriptor(editFormClass, "Jobs", "Job", CollectionKey), scheduler_(std::move(scheduler)),
      schedulerAvailable_(isAvailable(scheduler_.get()))
{
    for (const auto &[name, value] : {std::pair{"Schedule", "0"}, {"Period", "1"}, {"ExecutionType", "1"},
                                      {"Day", "1"}})
        Defaults.Add(name, TString(value));

    Fields.Add("Name", TFieldType::String);
    Fields.Add("LastExecutionDate", TFieldType::DateTime);
    Fields.Add("LastExecutionResult", TFieldType::String);
    Captions.Add("Name", 300);
    Captions.Add("Last execution", 120);
    // Without the next-execution column, the result column takes up its width: 350 instead of 230.
    Captions.Add("Last execution result", schedulerAvailable_ ? 230 : 350);
    if (schedulerAvailable_) {
        Fields.Add("NextExecutionDate", TFieldType::DateTime);
        Captions.Add("Next execution", 120);
    }
    ComboFields.Add("Name");
}

std::string TJob::DeleteObject(const std::string &id)
{
    // The record goes first and the task second; DeleteTask swallows its own failures, so a task
    // that cannot be removed never blocks the job's deletion.
    std::string deleted = TQuorvixObjectDescriptor::DeleteObject(id);
    DeleteTask(id);
    return deleted;
}

std::string TJob::GetColumnText(const std::string &id, const TStringList &fields, const TStringList &fieldNames,
                                int columnIndex)
{
    const std::string &field = fieldNames[columnIndex];
    if (SameTextAscii(field, "LastExecutionDate")) {
        const std::optional<TDateTime> date = storedDate(GetFieldValue(field, fields));
        // A date that does not convert shows as an empty cell rather than failing the row.
        return date ? DayNumberText(*date) : std::string();
    }
    if (SameTextAscii(field, "NextExecutionDate"))
        return nextExecutionText(id);
    return TQuorvixObjectDescriptor::GetColumnText(id, fields, fieldNames, columnIndex);
}

std::string TJob::nextExecutionText(const std::string &key)
{
    const std::optional<TScheduledTask> task = GetTask(key);
    if (!task || !task->NextRunTime)
        return {};
    return DayNumberText(DateTimeFromTimePoint(*task->NextRunTime));
}

std::string TJob::GetJobName(const std::string &key)
{
    TStringList fields;
    return LoadFields(fields, key) ? GetFieldValue("Name", fields) : std::string();
}

bool TJob::UsesAccount(const std::string &accountKey)
{
    // An item value as the nested rows hold it: name, byte 01, value.
    const std::string reference = std::string("Account") + '\x01' + accountKey;
    // Sources are searched before Actions, and the first match returns true.
    for (const char *items : {"Sources", "Actions"}) {
        const TFilterItems filter{
            TFilterItem(true, reference, 0, TFieldType::String, items, items, TFilterItem::Contains, true)};
        if (!GetIds(filter).empty())
            return true;
    }
    return false;
}

std::optional<TScheduledTask> TJob::GetTask(const std::string &key)
{
    // scheduler_ is touched only when the constructor found it available, which also means it is
    // not null.
    if (!schedulerAvailable_)
        return std::nullopt;
    try {
        if (!scheduler_->HasTask(key))
            return std::nullopt;
        // A task may exist without a next run time; the result then holds the key with an empty
        // NextRunTime.
        return TScheduledTask{key, scheduler_->NextRunTime(key)};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool TJob::TaskMissing(const std::string &key)
{
    if (!schedulerAvailable_)
        return false;
    try {
        return !scheduler_->HasTask(key);
    } catch (const std::exception &) {
        return false;
    }
}

bool TJob::SchedulerStartsTasks()
{
    // Without a scheduler the answer is true; the dereference is reached only when availability,
    // and so a non-null pointer, was established.
    return !schedulerAvailable_ || scheduler_->StartsTasks();
}

void TJob::DeleteTask(const std::string &key, TaskScheduler *scheduler)
{
    // A scheduler passed in takes precedence over the list's own.
    TaskScheduler *target = scheduler ? scheduler : scheduler_.get();
    if (!target)
        return;
    try {
        target->DeleteTask(key);
    } catch (const std::exception &) {
        // A task that cannot be removed must not stop the deletion of its job.
    }
}

TDateTime TJob::GetLatestExecutionDate()
{
    std::vector<std::string> stored;
    GetFieldValues("LastExecutionDate", stored);
    TDateTime latest = NullDate;
    for (const std::string &text : stored) {
        const std::optional<TDateTime> date = storedDate(text);
        // A date must exceed the current latest by more than one millisecond to replace it, so
        // nearly equal stored values do not displace the first one found.
        if (date && !IsNullDate(*date) && *date > latest + OneMillisecond)
            latest = *date;
    }
    return latest;
}

std::map<std::string, TLastExecution> TJob::GetLastExecutions()
{
    std::map<std::string, TLastExecution> runs;
    for (const std::string &key : GetIds({})) {
        TStringList fields;
        // Jobs that fail to load are left out of the map, not stored with empty values.
        if (LoadFields(fields, key))
            runs[key] = {GetFieldValue("LastExecutionDate", fields), GetFieldValue("LastExecutionResult", fields)};
    }
    return runs;
}

std::string TJob::GetFollowUpJob(const TRunOutcome &outcome, const TStringList &fields) const
{
    // An aborted run never chains, whatever errors or files it had.
    if (outcome.Terminated)
        return {};
    const std::string flag = followUpFlag(outcome);
    // If the deciding flag is not "1", the result is empty even when a later outcome's flag is
    // set.
    if (GetFieldValue(flag, fields) != "1")
        return {};
    return GetFieldValue(flag + "Job", fields);
}

// Both names come from ItemTypeName, so an unknown number gives an empty name.
std::string TJob::GetSourceTypeName(int type)
{
    return ItemTypeName(TItemKind::Source, type);
}

std::string TJob::GetActionTypeName(int type)
{
    return ItemTypeName(TItemKind::Action, type);
}

} // namespace qv
