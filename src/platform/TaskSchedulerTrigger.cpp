/*
 * Validates a trigger before it is stored: every check goes through require, which throws
 * ETaskSchedulerError prefixed "Invalid schedule: ". The begin date and start time are checked for
 * every type, then the type picks its own rules.
 */
#include "platform/TaskSchedulerTrigger.h"

#include "platform/TaskScheduler.h"

#include <chrono>

namespace qv {

namespace {

void require(bool condition, const char *problem)
{
    if (!condition)
        throw ETaskSchedulerError(std::string("Invalid schedule: ") + problem);
}

bool validDate(int year, int month, int day)
{
    using namespace std::chrono;
    // ok() rejects days a month lacks, such as 2023-02-29; the range holds the year to four
    // digits.
    return year >= 1 && year <= 9999 &&
           year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)).ok();
}

} // namespace

void CheckTrigger(const TTaskTrigger &trigger)
{
    require(validDate(trigger.BeginYear, trigger.BeginMonth, trigger.BeginDay), "no such begin date");
    require(trigger.StartHour >= 0 && trigger.StartHour < 24 && trigger.StartMinute >= 0 && trigger.StartMinute < 60,
            "no such start time");
    switch (trigger.Type) {
    case TTriggerType::Once:
    case TTriggerType::AtSystemStart:
    case TTriggerType::AtLogon:
        return;
    case TTriggerType::Daily:
        // Both zero is the plain one-run-a-day form and needs no further check.
        if (trigger.MinutesInterval == 0 && trigger.MinutesDuration == 0)
            return;
        require(trigger.MinutesInterval >= 1 && trigger.MinutesInterval <= 1439,
                "the interval must be 1 to 1439 minutes");
        // Interval 60 with duration 1440 passes; duration 60 with interval 60 fails, as the
        // duration must exceed the interval.
        require(trigger.MinutesDuration > trigger.MinutesInterval && trigger.MinutesDuration <= 1440,
                "the repetition must last longer than its interval and at most a day");
        return;
    case TTriggerType::Weekly:
        require(trigger.Days != 0 && trigger.Days <= 0x7F, "no day of the week");
        return;
    case TTriggerType::MonthlyDate:
        // Only bits for days 1 to 31 are allowed.
        require(trigger.Days != 0 && trigger.Days <= 0x7FFFFFFF, "no day of the month");
        require(trigger.Months != 0 && trigger.Months <= EveryMonth, "no month");
        return;
    }
    // Reached only for a value outside the named cases, since each case returns.
    require(false, "unknown trigger type");
}

} // namespace qv
