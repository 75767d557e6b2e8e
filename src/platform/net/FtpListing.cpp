/*
 * Turns the raw text of an FTP folder listing into FtpListing entries, in either MLSD fact form or
 * Unix or DOS LIST form, and keeps a remote folder walk bounded. Each parser splits the data with
 * lines, tries each line in turn and passes each entry it builds to add. add drops "." and "..",
 * and sends names that cannot be used to Skipped. A line that is not understood goes through skip,
 * which also withdraws the entry made by the line just before it. The afterEntry flag lasts for
 * one line only, and dates become UTC through utc, which refuses impossible calendar values.
 */
#include "platform/net/FtpListing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <utility>

namespace qv {

namespace {

// Each line with its CR removed; an empty last piece is no line.
std::vector<std::string> lines(const std::string &data)
{
    // Empty lines in the middle are kept: "a\n\nb" gives "a", "", "b", and both parsers pass over
    // "". A final "\n" leaves start equal to size, so no empty line follows it.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool usableName(const std::string &name)
{
    // The four-character length keeps the NUL in the set of refused characters; a plain literal
    // would end the set before it.
    return !name.empty() && name.find_first_of(std::string("/\r\n\0", 4)) == std::string::npos;
}

bool digits(const std::string &text, std::size_t from = 0, std::size_t count = std::string::npos)
{
    // substr clips count at the end of the text, so digits("12", 0, 14) checks only "12"; callers
    // check the length first where it matters.
    const std::string part = text.substr(from, count);
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> number(const std::string &text)
{
    // At most 18 digits stays below the int64 maximum of about 9.2e18, so stoll cannot overflow.
    // Leading zeros pass: "0012" gives 12.
    if (!digits(text) || text.size() > 18)
        return std::nullopt;
    return std::stoll(text);
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 1900 is not, and 2024 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A time that no calendar has (31 February, 25 o'clock) is none: timegm
// would move it on to another day.
std::optional<std::time_t> utc(int year, int month, int day, int hour, int minute, int second)
{
    // Second 60 is let through for a leap second; timegm carries it into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

void add(FtpListing &listing, FtpEntry entry, const std::string &line)
{
    // Many servers list the folder itself and its parent: nothing to report.
    if (entry.Name == "." || entry.Name == "..")
        return;
    if (usableName(entry.Name))
        listing.Entries.push_back(std::move(entry));
    else
        listing.Skipped.push_back(line);
}

// A line not understood right after an entry is most likely the rest of a
// name with a line break in it: the entry then names a file that does not
// exist (or worse, another one), so it goes too.
void skip(FtpListing &listing, const std::string &line, bool afterEntry)
{
    if (afterEntry && !listing.Entries.empty()) {
        listing.Skipped.push_back(listing.Entries.back().Name);
        listing.Entries.pop_back();
    }
    listing.Skipped.push_back(line);
}

// --- MLSD -------------------------------------------------------------------

std::optional<std::time_t> mlsdTime(const std::string &value)
{
    // Only the first 14 digits are read, so a fractional part such as "20240131120000.123" is
    // ignored.
    if (value.size() < 14 || !digits(value, 0, 14))
        return std::nullopt;
    const auto at = [&](std::size_t from, std::size_t count) { return std::stoi(value.substr(from, count)); };
    return utc(at(0, 4), at(4, 2), at(6, 2), at(8, 2), at(10, 2), at(12, 2));
}

std::string lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

FtpListing ParseMlsdListing(const std::string &data)
{
    FtpListing listing;
    bool afterEntry = false;
    for (const std::string &line : lines(data)) {
        // The facts end at the first blank; the name is everything after it.
        const auto blank = line.find(' ');
        // Reads the previous line's flag and clears it, so every path that continues leaves it
        // false; only the end of the loop sets it again.
        const bool wasAfterEntry = std::exchange(afterEntry, false);
        if (line.empty())
            continue;
        // The facts must end in ';' just before the blank: "type=file;size=3; a b" gives the name
        // "a b". A line starting with a blank has no facts, and blank is 0.
        if (blank == std::string::npos || blank == 0 || line[blank - 1] != ';') {
            skip(listing, line, wasAfterEntry);
            continue;
        }
        FtpEntry entry;
        entry.Name = line.substr(blank + 1);
        std::string type;
        std::string typeText; // as sent: a link's target keeps its letter case
        std::size_t start = 0;
        // Because line[blank - 1] is ';', find always stops at or before blank, so end is never
        // npos here. Example: "type=file;size=12; x" gives "type=file", then "size=12".
        while (start < blank) {
            const auto end = line.find(';', start);
            const std::string fact = line.substr(start, end - start);
            start = end + 1;
            const auto equals = fact.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string name = lower(fact.substr(0, equals));
            const std::string value = fact.substr(equals + 1);
            if (name == "type") {
                typeText = value;
                type = lower(value);
            }
            else if (name == "size") {
                const auto size = number(value);
                // A size that is not all digits, or is longer than 18 digits, leaves Size at 0
                // with SizeKnown false.
                entry.Size = size.value_or(0);
                entry.SizeKnown = size.has_value();
            }
            else if (name == "modify")
                entry.Modified = mlsdTime(value);
            else if (name == "unique")
                entry.Unique = value;
        }
        // The listed folder itself only supplies FolderUnique, and the parent ("pdir") is dropped.
        // Neither becomes an entry, and afterEntry stays false.
        if (type == "cdir") {
            listing.FolderUnique = entry.Unique;
            continue;
        }
        if (type == "pdir")
            continue;
        entry.IsFolder = type == "dir";
        // rfind(prefix, 0) == 0 is a starts-with test, so this matches both a bare "os.unix=slink"
        // and "os.unix=slink:/target".
        entry.IsLink = type.rfind("os.unix=slink", 0) == 0 || type == "os.unix=symlink";
        if (type.rfind("os.unix=slink:", 0) == 0)
            entry.LinkTarget = typeText.substr(14);
        // A line with no type fact also ends here. It is dropped without being reported in
        // Skipped.
        if (type != "file" && !entry.IsFolder && !entry.IsLink)
            continue; // devices and other special files
        const std::size_t before = listing.Entries.size();
        add(listing, std::move(entry), line);
        // add may refuse the entry, for example ".." or a name holding '/'. Then no entry stands
        // for a following line to withdraw.
        afterEntry = listing.Entries.size() > before;
    }
    return listing;
}

namespace {

// --- LIST ---------------------------------------------------------------------

struct Word {
    std::string text;
    // Lets the name be cut from the raw line, with its inner and leading blanks kept.
    std::size_t end; // position just after the word in the line
};

std::vector<Word> words(const std::string &line, std::size_t count)
{
    std::vector<Word> out;
    std::size_t i = 0;
    // Splitting stops after count words, so the rest of the line, with the name, is left whole.
    while (out.size() < count) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        out.push_back({line.substr(start, i - start), i});
    }
    return out;
}

int monthNumber(const std::string &text)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int m = 0; m < 12; ++m)
        if (strcasecmp(text.c_str(), names[m]) == 0)
            return m + 1;
    return 0;
}

bool unixMode(const std::string &word)
{
    // For example "-rw-r--r--" has 10 characters. An 11th character may only be '+', '.' or '@'.
    if (word.size() < 10 || word.size() > 11 || !std::strchr("-dlbcps", word[0]))
        return false;
    if (word.size() == 11 && word[10] != '+' && word[10] != '.' && word[10] != '@')
        return false;
    return std::all_of(word.begin() + 1, word.begin() + 10, [](char c) { return std::strchr("rwxsStTl-", c); });
}

int yearOf(std::time_t when)
{
    std::tm t{};
    gmtime_r(&when, &t);
    return t.tm_year + 1900;
}

// "Jan 31 12:00" (this year or the last) or "Jan 31 2023".
std::optional<std::time_t> unixTime(int month, const std::string &day, const std::string &timeOrYear, std::time_t now)
{
    if (!digits(day) || day.size() > 2)
        return std::nullopt;
    // A year form gives midnight: "Jan 31 2023" is 2023-01-31 00:00 UTC.
    if (digits(timeOrYear) && timeOrYear.size() == 4)
        return utc(std::stoi(timeOrYear), month, std::stoi(day), 0, 0, 0);
    if (timeOrYear.size() != 5 || timeOrYear[2] != ':' || !digits(timeOrYear, 0, 2) || !digits(timeOrYear, 3, 2))
        return std::nullopt;
    const int hour = std::stoi(timeOrYear.substr(0, 2));
    const int minute = std::stoi(timeOrYear.substr(3, 2));
    auto when = utc(yearOf(now), month, std::stoi(day), hour, minute, 0);
    // 29 February of a year before a common one is last year's too.
    if (!when || *when > now + 24 * 60 * 60)
        when = utc(yearOf(now) - 1, month, std::stoi(day), hour, minute, 0);
    return when;
}

// Returns false when the line is no Unix listing line; devices and the like
// are understood and left out.
bool parseUnix(const std::string &line, std::time_t now, FtpListing &listing)
{
    // Nine words cover mode, links, owner, group, size, month, day and time, plus the name's first
    // word. The name itself is cut from the line.
    const std::vector<Word> w = words(line, 9);
    if (w.empty() || !unixMode(w[0].text))
        return false;
    // The date is the first month name followed by a day and a time or year;
    // the size stands right before it (owner and group may be missing).
    for (std::size_t m = 2; m + 2 < w.size(); ++m) {
        const int month = monthNumber(w[m].text);
        if (month == 0)
            continue;
        const auto when = unixTime(month, w[m + 1].text, w[m + 2].text, now);
        if (!when)
            continue;
        const char kind = w[0].text[0];
        // Devices, pipes and sockets count as understood and are left out, so the line is not
        // reported in Skipped.
        if (kind != '-' && kind != 'd' && kind != 'l')
            return true;
        const auto size = number(w[m - 1].text);
        // Exactly one blank is taken to follow the time or year; any further blanks become part of
        // the name.
        const std::size_t nameStart = w[m + 2].end + 1;
        // A line that ends right after the time gives an empty name, which add moves to Skipped.
        if (!size || nameStart > line.size())
            return false;
        FtpEntry entry;
        entry.Name = line.substr(nameStart);
        entry.Size = *size;
        entry.SizeKnown = true;
        entry.Modified = when;
        entry.IsFolder = kind == 'd';
        entry.IsLink = kind == 'l';
        if (entry.IsLink) {
            // The name is split at the first " -> ".
            const auto arrow = entry.Name.find(" -> ");
            if (arrow != std::string::npos) {
                entry.LinkTarget = entry.Name.substr(arrow + 4);
                entry.Name.erase(arrow);
            }
        }
        add(listing, std::move(entry), line);
        return true;
    }
    return false;
}

// "01-31-24  12:00PM       <DIR>          name" or "01-31-2024  09:05AM  1234 name".
bool parseDos(const std::string &line, FtpListing &listing)
{
    const std::vector<Word> w = words(line, 3);
    if (w.size() < 3)
        return false;
    const std::string &date = w[0].text;
    const std::string &time = w[1].text;
    // digits(date, 6) accepts a two-digit or four-digit year at the end.
    const bool dateOk = (date.size() == 8 || date.size() == 10) && date[2] == '-' && date[5] == '-' &&
                        digits(date, 0, 2) && digits(date, 3, 2) && digits(date, 6);
    const bool timeOk = time.size() == 7 && time[2] == ':' && digits(time, 0, 2) && digits(time, 3, 2) &&
                        (strcasecmp(time.c_str() + 5, "AM") == 0 || strcasecmp(time.c_str() + 5, "PM") == 0);
    if (!dateOk || !timeOk)
        return false;
    int year = std::stoi(date.substr(6));
    // Two-digit years pivot at 70: "69" gives 2069, "70" gives 1970.
    if (date.size() == 8)
        year += year < 70 ? 2000 : 1900;
    // A 12-hour clock: "99:00AM" is no hour, not 3 o'clock.
    const int clockHour = std::stoi(time.substr(0, 2));
    if (clockHour > 12)
        return false;
    // "12:05AM" gives hour 0, "12:05PM" gives 12, and "01:00PM" gives 13.
    int hour = clockHour % 12;
    if (std::toupper(static_cast<unsigned char>(time[5])) == 'P')
        hour += 12;
    FtpEntry entry;
    entry.Modified = utc(year, std::stoi(date.substr(0, 2)), std::stoi(date.substr(3, 2)), hour,
                         std::stoi(time.substr(3, 2)), 0);
    if (w[2].text == "<DIR>") {
        entry.IsFolder = true;
        // Servers pad the folder column; a folder name's own leading blanks cannot be told apart.
        const auto start = line.find_first_not_of(' ', w[2].end);
        // "<DIR>" with nothing after it gives an empty name, which add moves to Skipped.
        entry.Name = start == std::string::npos ? std::string() : line.substr(start);
    } else {
        const auto size = number(w[2].text);
        if (!size)
            return false;
        entry.Size = *size;
        entry.SizeKnown = true;
        entry.Name = w[2].end + 1 <= line.size() ? line.substr(w[2].end + 1) : std::string();
    }
    // A date no calendar has, such as "02-30-24", makes the whole line not understood.
    if (!entry.Modified)
        return false;
    add(listing, std::move(entry), line);
    return true;
}

} // namespace

FtpListing ParseListListing(const std::string &data, std::time_t now)
{
    FtpListing listing;
    bool afterEntry = false;
    for (const std::string &line : lines(data)) {
        const bool wasAfterEntry = std::exchange(afterEntry, false);
        if (line.empty())
            continue;
        const std::vector<Word> first = words(line, 2);
        // The "total 123" header of ls is passed over only when nothing follows the number.
        if (first.size() == 2 && first[0].text == "total" && digits(first[1].text) && first[1].end == line.size())
            continue;
        const std::size_t before = listing.Entries.size();
        // The Unix form is tried first; a DOS line always fails unixMode, since its first word is
        // a date.
        if (!parseUnix(line, now, listing) && !parseDos(line, listing))
            skip(listing, line, wasAfterEntry);
        afterEntry = listing.Entries.size() > before;
    }
    return listing;
}

bool FtpWalkGuard::List()
{
    // Once listed_ reaches maxFolders_, every later call returns false; by default that is after
    // 10000 listings.
    if (listed_ >= maxFolders_)
        return false;
    ++listed_;
    return true;
}

bool FtpWalkGuard::Enter(const std::string &unique, int depth)
{
    // Depth 64 is still allowed and 65 is not. The depth test comes first, so a folder refused for
    // depth does not have its fact recorded.
    if (depth > MaxDepth)
        return false;
    if (unique.empty())
        return true;
    // insert reports false for a fact already seen, so a second path to the same folder, such as a
    // loop of links, is refused.
    return seen_.insert(unique).second;
}

} // namespace qv
