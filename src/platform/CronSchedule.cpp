#include "platform/CronSchedule.h"

#include <algorithm>
#include <ctime>
#include <map>

namespace qv {

namespace {

using namespace std::chrono;

// How far back of the asked time a slot's local time may lie and still run
// after it: cron handles clock jumps of up to three hours.
constexpr int JumpMinutes = 180;
// Long enough to reach the next 29 February, the rarest day a line can name.
constexpr int HorizonDays = 4 * 366 + 1;

template <std::size_t N> void setRange(std::bitset<N> &bits, int first, int last)
{
    for (int i = first; i <= last; ++i)
        bits.set(static_cast<std::size_t>(i));
}

// A line for one start time on every day; the caller narrows the days.
TCronEntry atTime(int hour, int minute)
{
    TCronEntry entry;
    entry.Minutes.set(static_cast<std::size_t>(minute));
    entry.Hours.set(static_cast<std::size_t>(hour));
    setRange(entry.DaysOfMonth, 1, 31);
    setRange(entry.Months, 1, 12);
    entry.DaysOfWeek.set();
    return entry;
}

// The daily start times as minutes of the day: start + k * interval for every
// k * interval below the duration, wrapped past midnight.
std::vector<bool> dailyMinutes(const TTaskTrigger &trigger)
{
    std::vector<bool> minutes(1440, false);
    const int start = trigger.StartHour * 60 + trigger.StartMinute;
    if (trigger.MinutesInterval <= 0) {
        minutes[static_cast<std::size_t>(start)] = true;
        return minutes;
    }
    for (int offset = 0; offset < trigger.MinutesDuration; offset += trigger.MinutesInterval)
        minutes[static_cast<std::size_t>((start + offset) % 1440)] = true;
    return minutes;
}

// One line per distinct minute list, holding every hour that has that list.
std::vector<TCronEntry> dailyEntries(const TTaskTrigger &trigger)
{
    const std::vector<bool> minutes = dailyMinutes(trigger);
    std::vector<TCronEntry> entries;
    std::map<unsigned long long, std::size_t> byMinuteList;
    for (int hour = 0; hour < 24; ++hour) {
        std::bitset<60> list;
        for (int minute = 0; minute < 60; ++minute)
            list[static_cast<std::size_t>(minute)] = minutes[static_cast<std::size_t>(hour * 60 + minute)];
        if (list.none())
            continue;
        const auto [found, added] = byMinuteList.try_emplace(list.to_ullong(), entries.size());
        if (added) {
            entries.push_back(atTime(hour, 0));
            entries.back().Minutes = list;
        }
        entries[found->second].Hours.set(static_cast<std::size_t>(hour));
    }
    return entries;
}

template <std::size_t N> std::string fieldText(const std::bitset<N> &bits, int first, int last)
{
    std::string text;
    bool all = true;
    for (int i = first; i <= last; ++i) {
        if (!bits.test(static_cast<std::size_t>(i))) {
            all = false;
            continue;
        }
        if (!text.empty())
            text += ',';
        text += std::to_string(i);
    }
    return all ? "*" : text;
}

long offsetAt(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// The instants at which cron starts a line for one local date and time.
std::vector<std::time_t> startInstants(const year_month_day &day, int minuteOfDay, bool wildcard)
{
    std::tm civil{};
    civil.tm_year = static_cast<int>(day.year()) - 1900;
    civil.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    civil.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
    civil.tm_hour = minuteOfDay / 60;
    civil.tm_min = minuteOfDay % 60;
    const std::time_t wall = timegm(&civil); // the local time read as if it were UTC
    const long before = offsetAt(wall - 86400), after = offsetAt(wall + 86400);
    std::vector<std::time_t> instants;
    for (const long offset : {before, after}) {
        const std::time_t t = wall - offset;
        if (offsetAt(t) == offset && std::find(instants.begin(), instants.end(), t) == instants.end())
            instants.push_back(t);
    }
    std::sort(instants.begin(), instants.end());
    if (!instants.empty()) {
        // A repeated time: a fixed line runs at the first one only.
        if (!wildcard)
            return {instants.front()};
        return instants;
    }
    if (wildcard)
        return {}; // skipped by the jump forward
    // Skipped by the jump forward: a fixed line runs as soon as the jump is seen.
    std::time_t low = wall - after, high = wall - before;
    while (high - low > 1) {
        const std::time_t middle = low + (high - low) / 2;
        (offsetAt(middle) == before ? low : high) = middle;
    }
    return {(high + 59) / 60 * 60};
}

bool dayMatches(const TCronEntry &entry, const year_month_day &day)
{
    const auto dom = static_cast<std::size_t>(static_cast<unsigned>(day.day()));
    const auto month = static_cast<std::size_t>(static_cast<unsigned>(day.month()));
    const auto dow = static_cast<std::size_t>(weekday(sys_days(day)).c_encoding());
    if (entry.Year != 0 && static_cast<int>(day.year()) != entry.Year)
        return false;
    if (!entry.Months.test(month))
        return false;
    // cron: when either day field is "*" both must match, otherwise either.
    const bool domAll = (entry.DaysOfMonth >> 1).count() == 31;
    const bool dowAll = entry.DaysOfWeek.all();
    return domAll || dowAll ? entry.DaysOfMonth.test(dom) && entry.DaysOfWeek.test(dow)
                            : entry.DaysOfMonth.test(dom) || entry.DaysOfWeek.test(dow);
}

// The earliest start of the line on this day after `after`, looking only at
// local times from firstMinute on.
std::optional<std::time_t> firstStartOnDay(const TCronEntry &entry, const year_month_day &day, int firstMinute,
                                           std::time_t after)
{
    std::optional<std::time_t> best;
    int bestMinute = 0;
    for (int minuteOfDay = firstMinute; minuteOfDay < 1440; ++minuteOfDay) {
        if (best && minuteOfDay > bestMinute + JumpMinutes)
            break; // later local times cannot start earlier
        if (!entry.Hours.test(static_cast<std::size_t>(minuteOfDay / 60)) ||
            !entry.Minutes.test(static_cast<std::size_t>(minuteOfDay % 60)))
            continue;
        for (const std::time_t t : startInstants(day, minuteOfDay, entry.Wildcard())) {
            if (t > after && (!best || t < *best)) {
                best = t;
                bestMinute = minuteOfDay;
            }
        }
    }
    return best;
}

std::optional<std::time_t> nextStart(const TCronEntry &entry, std::time_t after)
{
    if (entry.AtReboot)
        return std::nullopt;
    std::time_t from = after - JumpMinutes * 60;
    std::tm local{};
    localtime_r(&from, &local);
    const year_month_day firstDay{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)),
                                  std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    sys_days day = firstDay;
    if (entry.Year != 0) {
        if (entry.Year < static_cast<int>(firstDay.year()))
            return std::nullopt;
        day = std::max(day, sys_days(year(entry.Year) / January / 1));
    }
    for (int i = 0; i < HorizonDays; ++i, day += days(1)) {
        const year_month_day date(day);
        if (entry.Year != 0 && static_cast<int>(date.year()) > entry.Year)
            break;
        if (!dayMatches(entry, date))
            continue;
        const int firstMinute = date == firstDay ? local.tm_hour * 60 + local.tm_min : 0;
        if (const auto start = firstStartOnDay(entry, date, firstMinute, after))
            return start;
    }
    return std::nullopt;
}

} // namespace

std::vector<TCronEntry> CronEntriesFor(const TTaskTrigger &trigger, TCronTime now)
{
    TCronEntry entry = atTime(trigger.StartHour, trigger.StartMinute);
    switch (trigger.Type) {
    case TTriggerType::Once: {
        entry.DaysOfMonth.reset();
        entry.DaysOfMonth.set(static_cast<std::size_t>(trigger.BeginDay));
        entry.Months.reset();
        entry.Months.set(static_cast<std::size_t>(trigger.BeginMonth));
        entry.Year = trigger.BeginYear;
        if (!NextCronRun({entry}, now))
            return {};
        return {entry};
    }
    case TTriggerType::Daily:
        return dailyEntries(trigger);
    case TTriggerType::Weekly:
        entry.DaysOfWeek = std::bitset<7>(trigger.Days);
        return {entry};
    case TTriggerType::MonthlyDate:
        entry.DaysOfMonth = std::bitset<32>(static_cast<unsigned long long>(trigger.Days) << 1);
        entry.Months = std::bitset<13>(static_cast<unsigned long long>(trigger.Months) << 1);
        return {entry};
    case TTriggerType::AtSystemStart: {
        TCronEntry reboot;
        reboot.AtReboot = true;
        return {reboot};
    }
    case TTriggerType::AtLogon:
        return {};
    }
    return {};
}

std::string CronTimeFields(const TCronEntry &entry)
{
    if (entry.AtReboot)
        return "@reboot";
    return fieldText(entry.Minutes, 0, 59) + ' ' + fieldText(entry.Hours, 0, 23) + ' ' +
           fieldText(entry.DaysOfMonth, 1, 31) + ' ' + fieldText(entry.Months, 1, 12) + ' ' +
           fieldText(entry.DaysOfWeek, 0, 6);
}

std::optional<TCronTime> NextCronRun(const std::vector<TCronEntry> &entries, TCronTime after)
{
    const std::time_t afterSeconds = system_clock::to_time_t(floor<seconds>(after));
    std::optional<std::time_t> best;
    for (const TCronEntry &entry : entries) {
        const auto start = nextStart(entry, afterSeconds);
        if (start && (!best || *start < *best))
            best = start;
    }
    if (!best)
        return std::nullopt;
    return system_clock::from_time_t(*best);
}

} // namespace qv
