#pragma once

#include "platform/TaskSchedulerTrigger.h"

#include <bitset>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The times of one crontab line as cron matches them. A field with every bit
// set is written "*"; cron treats lines with "*" in the minute or hour field
// differently when the clock jumps (see NextCronRun).
struct TCronEntry {
    bool AtReboot = false;
    std::bitset<60> Minutes;
    std::bitset<24> Hours;
    std::bitset<32> DaysOfMonth; // bit 1 = day 1; bit 0 unused
    std::bitset<13> Months;      // bit 1 = January; bit 0 unused
    std::bitset<7> DaysOfWeek;   // bit 0 = Sunday
    int Year = 0;                // the year the command checks before it runs; 0 for none

    // True for a line cron runs on the new clock after a jump ("*" minute or hour).
    bool Wildcard() const { return Minutes.all() || Hours.all(); }
};

using TCronTime = std::chrono::system_clock::time_point;

// The crontab lines that run the trigger as the scheduled task would: a
// one-time run gets no line once its time is past (at or before now);
// at log-on gets none (it is no cron event). The trigger must pass CheckTrigger.
std::vector<TCronEntry> CronEntriesFor(const TTaskTrigger &trigger, TCronTime now);

// The five time fields of the line ("3,18,33,48 * * * *"), or "@reboot".
std::string CronTimeFields(const TCronEntry &entry);

// The first time after `after` at which cron, in the local time zone, starts
// one of the lines; none when no line will run again. Where the clock jumps
// forward, a line with fixed times whose time was skipped runs when the jump
// happens, a "*" line skips it; where it goes back, a fixed line runs at the
// first of the repeated times only, a "*" line at both.
std::optional<TCronTime> NextCronRun(const std::vector<TCronEntry> &entries, TCronTime after);

} // namespace qv
