#pragma once

#include <cstdint>

namespace qv {

// The kinds of trigger a task can have, numbered as the job's scheduled task
// numbers them.
enum class TTriggerType {
    Once = 0,
    Daily = 1,       // every day at the start time, repeated every MinutesInterval minutes when set
    Weekly = 2,      // on the days of DaysOfWeek at the start time
    MonthlyDate = 3, // on the days of DaysOfMonth in the months of Months at the start time
    AtSystemStart = 6,
    AtLogon = 7,
};

// Day bits of a weekly trigger.
constexpr uint32_t SundayBit = 0x1, MondayBit = 0x2, TuesdayBit = 0x4, WednesdayBit = 0x8, ThursdayBit = 0x10, FridayBit = 0x20,
                   SaturdayBit = 0x40;
constexpr uint16_t EveryMonth = 0xFFF;

// The one trigger of a task. Dates and times are local; the begin date is the
// day of a one-time run, and the day the trigger was set for the others.
struct TTaskTrigger {
    TTriggerType Type = TTriggerType::Once;
    int BeginYear = 0, BeginMonth = 0, BeginDay = 0;
    int StartHour = 0, StartMinute = 0;
    // Daily repetition: runs at start + k * MinutesInterval while that stays
    // below start + MinutesDuration (1440 and N for "every N minutes"); both 0
    // for one run a day.
    int MinutesDuration = 0;
    int MinutesInterval = 0;
    // Weekly: the day bits above. MonthlyDate: day 1 = bit 0 ... day 31 = bit 30.
    uint32_t Days = 0;
    // MonthlyDate: January = bit 0 ... December = bit 11.
    uint16_t Months = 0;

    bool operator==(const TTaskTrigger &) const = default;
};

// Throws ETaskSchedulerError naming what is wrong when the trigger could never
// run as described: an invalid date or time, a repetition outside 1 to 1439
// minutes, a weekly or monthly trigger without days or months.
void CheckTrigger(const TTaskTrigger &trigger);

} // namespace qv
