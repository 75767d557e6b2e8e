#pragma once

#include "engine/QuorvixObjectDescriptor.h"
#include "framework/values/TypedValueDateTime.h"
#include "platform/TaskScheduler.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qv {

// How a run ended, as far as the choice of the follow-up job cares.
struct TRunOutcome {
    bool Terminated = false;   // aborted by the user
    bool MajorError = false;   // an exception ended the run
    bool MinorError = false;   // some item logged an error line
    bool SourcesFound = false; // the file list held a slot after the sources
};

// A job's last run as stored, as far as the job list shows it.
struct TLastExecution {
    std::string Date;
    std::string Result;
    bool operator==(const TLastExecution &) const = default;
};

// A job's scheduled task as the job list sees it.
struct TScheduledTask {
    std::string Name;
    std::optional<TaskScheduler::TimePoint> NextRunTime; // none: no further run
};

// The collection of all jobs: one record per job key under
// SOFTWARE\Tarnovell\Quorvix\Jobs, listed by name, last run and its result, and
// by the next scheduled run when a scheduler is available. The job's sources
// and actions are nested rows in its Sources and Actions values (TSources,
// TActions).
class TJob : public TQuorvixObjectDescriptor {
public:
    static constexpr const char *CollectionKey = "SOFTWARE\\Tarnovell\\Quorvix\\Jobs";

    // scheduler is the program's scheduler, none in the command-line modes;
    // whether it is available decides the columns, once.
    explicit TJob(std::shared_ptr<TaskScheduler> scheduler = nullptr, const TFormClass *editFormClass = nullptr);

    // Deletes the job's record, then its scheduled task.
    std::string DeleteObject(const std::string &id) override;
    // LastExecutionDate as date-time text; NextExecutionDate from the job's task.
    std::string GetColumnText(const std::string &id, const TStringList &fields, const TStringList &fieldNames,
                              int columnIndex) override;

    // The Name of the job stored under key; empty when it does not load.
    std::string GetJobName(const std::string &key);
    // The job's task; none without a scheduler, without a task, or when the
    // scheduler fails.
    std::optional<TScheduledTask> GetTask(const std::string &key);
    // Deletes the task of the job through scheduler, or the job list's own when
    // none is given; does nothing without one. Never fails.
    void DeleteTask(const std::string &key, TaskScheduler *scheduler = nullptr);
    // Creates or replaces the job's task with one that has exactly this trigger,
    // run under account (empty: the current user). Throws qv::Exception with
    // the message the job editor shows: "Scheduled task couldn't be allocated"
    // without a scheduler, the privileges message when the scheduler refuses
    // for lack of them, else "Unidentified error during scheduling task". A
    // failed save leaves the tasks as they were.
    void SaveTask(const std::string &key, const TTaskTrigger &trigger, const std::string &account);
    // The trigger the job's schedule values ask for (Schedule aside): a one-time
    // run at On's date and At's time, or by Period every Minute minutes from
    // now, weekly on the ticked days at AtWeekly, monthly on day Day at
    // AtMonthly, at system start or at log-on. Throws qv::Exception for a
    // weekly schedule without a day, for a one-time run that is not after now
    // (PastOneTimeMessage) and for values that do not convert.
    TTaskTrigger ScheduleTrigger(const TStringList &fields, TDateTime now) const;
    // For a one-time schedule whose minute is not after now (cron would never
    // start it), the message that refuses it, naming the moment; else empty.
    std::string PastOneTimeMessage(const TStringList &fields, TDateTime now) const;
    bool IsTaskSchedulerAvailable() const { return schedulerAvailable_; }
    // Whether the scheduler says the job has no task; false without a
    // scheduler or when it cannot tell.
    bool TaskMissing(const std::string &key);
    // Whether something runs that starts saved tasks (a cron daemon).
    bool SchedulerStartsTasks();
    // The latest LastExecutionDate of all jobs; values that do not convert
    // count as absent; NullDate when no job has one.
    TDateTime GetLatestExecutionDate();
    // The stored last run of every job that loads, by key. Two of them differ
    // when a job ran (whenever the run started), was added or was deleted.
    std::map<std::string, TLastExecution> GetLastExecutions();
    // Whether a stored job's source or action refers to the account stored
    // under accountKey: its Sources or Actions value holds an item value
    // Account of that key, letter case ignored. Jobs that do not load count
    // as none.
    bool UsesAccount(const std::string &accountKey);
    // The key of the job to run after a run with this outcome, from the job's
    // field list; empty for none. The first outcome that holds decides (major
    // error, minor errors, files found, no files) and its flag must be "1":
    // there is no fall-through to the next one. An aborted run has none.
    std::string GetFollowUpJob(const TRunOutcome &outcome, const TStringList &fields) const;

    // The names of the item kinds in the run's log; empty for unknown numbers.
    static std::string GetSourceTypeName(int type);
    static std::string GetActionTypeName(int type);

private:
    std::string nextExecutionText(const std::string &key);

    std::shared_ptr<TaskScheduler> scheduler_;
    bool schedulerAvailable_;
};

} // namespace qv
