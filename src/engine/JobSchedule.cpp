// The job's scheduled task: the trigger its schedule values ask for, and the
// save with the messages the job editor shows.
#include "engine/Job.h"

#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"

#include <array>

namespace qv {

namespace {

// The names are the weekday fields read by ScheduleTrigger; each one set to "1" ORs its bit into
// trigger.Days.
constexpr std::array<std::pair<const char *, uint32_t>, 7> WeekDays{
    {{"Sun", SundayBit}, {"Mon", MondayBit}, {"Tue", TuesdayBit}, {"Wed", WednesdayBit}, {"Thu", ThursdayBit}, {"Fri", FridayBit},
     {"Sat", SaturdayBit}}};

// Only year, month and day are taken; the time part of date is dropped.
void setBegin(TTaskTrigger &trigger, TDateTime date)
{
    const TDateParts parts = DecodeDateTime(date);
    trigger.BeginYear = parts.Year;
    trigger.BeginMonth = parts.Month;
    trigger.BeginDay = parts.Day;
}

// Only hour and minute are taken, so seconds never reach the trigger.
void setStart(TTaskTrigger &trigger, TDateTime time)
{
    const TDateParts parts = DecodeDateTime(time);
    trigger.StartHour = parts.Hour;
    trigger.StartMinute = parts.Minute;
}

// The trigger starts today at the current hour and minute; the weekly and monthly cases then
// overwrite the start time with their stored one.
TTaskTrigger startingNow(TTriggerType type, TDateTime now)
{
    TTaskTrigger trigger;
    trigger.Type = type;
    setBegin(trigger, now);
    setStart(trigger, now);
    return trigger;
}

} // namespace

// Stored dates and times are dot-decimal numbers (StrDotToFloat). ExecutionType "1" means a single
// run at On and At. Otherwise Period picks the trigger: 1 repeats every Minute minutes for 1440
// minutes, a whole day; 2 runs on the chosen weekdays; 3 runs on one day of every month; 4 runs at
// system start; 5 runs at logon. Any other Period throws.
TTaskTrigger TJob::ScheduleTrigger(const TStringList &fields, TDateTime now) const
{
    const auto value = [&](const char *name) { return GetFieldValue(name, fields); };
    const auto storedTime = [&](const char *name) { return StrDotToFloat(value(name)); };
    if (value("ExecutionType") == "1") {
        // Its block would hold no line: the job would look scheduled and never run.
        if (const std::string past = PastOneTimeMessage(fields, now); !past.empty())
            throw Exception(past);
        TTaskTrigger trigger;
        trigger.Type = TTriggerType::Once;
        setBegin(trigger, storedTime("On"));
        setStart(trigger, storedTime("At"));
        return trigger;
    }
    const std::string period = value("Period");
    if (period == "1") {
        TTaskTrigger trigger = startingNow(TTriggerType::Daily, now);
        trigger.MinutesDuration = 1440;
        trigger.MinutesInterval = XStrToInt(value("Minute"));
        return trigger;
    }
    if (period == "2") {
        TTaskTrigger trigger = startingNow(TTriggerType::Weekly, now);
        setStart(trigger, storedTime("AtWeekly"));
        for (const auto &[name, bit] : WeekDays)
            if (value(name) == "1")
                trigger.Days |= bit;
        // Such a task would never run; the job would look scheduled while it is not.
        if (trigger.Days == 0)
            throw Exception(Translate("At least one day has to be specified."));
        return trigger;
    }
    if (period == "3") {
        TTaskTrigger trigger = startingNow(TTriggerType::MonthlyDate, now);
        setStart(trigger, storedTime("AtMonthly"));
        const int day = XStrToInt(value("Day"));
        // The range also keeps the shift below within 32 bits: day 1 sets bit 0 and day 31 sets 1u
        // << 30.
        if (day < 1 || day > 31)
            throw Exception(Translate("Unidentified error during scheduling task"));
        trigger.Days = 1u << (day - 1);
        trigger.Months = EveryMonth;
        return trigger;
    }
    if (period == "4")
        return startingNow(TTriggerType::AtSystemStart, now);
    if (period == "5")
        return startingNow(TTriggerType::AtLogon, now);
    throw Exception(Translate("Unidentified error during scheduling task"));
}

std::string TJob::PastOneTimeMessage(const TStringList &fields, TDateTime now) const
{
    if (GetFieldValue("ExecutionType", fields) != "1")
        return {};
    // Only the hour and minute of At count: seconds are dropped and the date comes from On.
    const TDateParts at = DecodeDateTime(StrDotToFloat(GetFieldValue("At", fields)));
    TDateTime minute = 0;
    TryEncodeTime(at.Hour, at.Minute, 0, 0, minute);
    const TDateTime moment = CombineDateTime(DateOf(StrDotToFloat(GetFieldValue("On", fields))), minute);
    // Cron looks at each minute as it begins: one already begun is past too.
    if (moment > now)
        return {};
    const std::string text = XDateToStr(moment) + " " + FormatDateTime("HH:mm", moment, CurrentFormatSettings());
    return TranslateFmt("The one-time execution on %moment% is in the past.", {DataParam("moment", text)});
}

void TJob::SaveTask(const std::string &key, const TTaskTrigger &trigger, const std::string &account)
{
    // Without a scheduler the save fails before any task call.
    if (!schedulerAvailable_)
        throw Exception(Translate("Scheduled task couldn't be allocated"));
    try {
        scheduler_->SaveTask(key, trigger, account);
    } catch (const ETaskSchedulerError &e) {
        // Only an access-denied scheduler error gets its own message; every other scheduler error
        // and any other std::exception becomes the same general scheduling message.
        if (e.AccessDenied())
            throw Exception(Translate("User doesn't have enough privileges for scheduling task or the supplied "
                                      "username and password are wrong"));
        throw Exception(Translate("Unidentified error during scheduling task"));
    } catch (const std::exception &) {
        throw Exception(Translate("Unidentified error during scheduling task"));
    }
}

} // namespace qv
