/*
 * Splits a crontab's text into parts, each either one foreign line kept with its bytes or one task
 * block framed by a BEGIN and an END mark line that name the same key, and joins the parts back
 * into text. Find, Put and Remove act only on blocks, by key, so the user's lines keep their place
 * and content from one read to the next install. TriggerText and ParseTriggerText turn a trigger
 * into a block's header text and back, and the parser accepts only text that the writer would
 * produce exactly.
 */
#include "platform/CrontabTable.h"

#include "platform/TaskScheduler.h"

#include <algorithm>
#include <cstdio>

namespace qv {

namespace {

constexpr std::string_view BeginMark = "# BEGIN quorvix-task ";
constexpr std::string_view EndMark = "# END quorvix-task ";

std::vector<std::string> splitLines(std::string_view text)
{
    // Each line keeps its '\n' so that foreign lines come back byte for byte; a last line without
    // one keeps none, so "a\nb" gives "a\n" and "b".
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::string_view withoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

// The key and trigger text of a BEGIN line; none for any other line.
std::optional<std::pair<std::string, std::string>> beginLine(std::string_view line)
{
    line = withoutLineEnd(line);
    if (!line.starts_with(BeginMark))
        return std::nullopt;
    line.remove_prefix(BeginMark.size());
    // The key runs to the first space and everything after that space, spaces included, is the
    // trigger text; a mark followed by a key alone gives an empty trigger.
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    // A BEGIN mark with nothing or a space right after it names no key and is left as a foreign
    // line.
    if (key.empty())
        return std::nullopt;
    const std::string_view trigger = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return std::pair{std::string(key), std::string(trigger)};
}

bool isTriggerType(int type)
{
    // Only these type numbers are accepted; any other, 4 and 5 included, makes ParseTriggerText
    // give none.
    return (type >= 0 && type <= 3) || type == 6 || type == 7;
}

} // namespace

std::string TriggerText(const TTaskTrigger &t)
{
    char text[160];
    std::snprintf(text, sizeof text, "type=%d begin=%04d-%02d-%02d start=%02d:%02d duration=%d interval=%d days=0x%X months=0x%X",
                  static_cast<int>(t.Type), t.BeginYear, t.BeginMonth, t.BeginDay, t.StartHour, t.StartMinute,
                  t.MinutesDuration, t.MinutesInterval, static_cast<unsigned>(t.Days), static_cast<unsigned>(t.Months));
    return text;
}

std::optional<TTaskTrigger> ParseTriggerText(std::string_view text)
{
    const std::string copy(text);
    TTaskTrigger t;
    int type = -1;
    unsigned days = 0, months = 0;
    int consumed = 0;
    // All ten conversions must succeed, since %n does not count as one. Months above 16 bits are
    // refused here before the cast below would cut them off. Forms sscanf still accepts, such as
    // "begin=2025-3-30" or trailing text, fail the exact comparison with TriggerText further down.
    if (std::sscanf(copy.c_str(), "type=%d begin=%d-%d-%d start=%d:%d duration=%d interval=%d days=0x%X months=0x%X%n",
                    &type, &t.BeginYear, &t.BeginMonth, &t.BeginDay, &t.StartHour, &t.StartMinute,
                    &t.MinutesDuration, &t.MinutesInterval, &days, &months, &consumed) != 10 ||
        !isTriggerType(type) || months > 0xFFFF)
        return std::nullopt;
    t.Type = static_cast<TTriggerType>(type);
    t.Days = days;
    t.Months = static_cast<uint16_t>(months);
    // Only the exact form the program writes counts.
    if (TriggerText(t) != copy)
        return std::nullopt;
    try {
        // A trigger that CheckTrigger rejects gives none rather than an exception.
        CheckTrigger(t);
    } catch (const ETaskSchedulerError &) {
        return std::nullopt;
    }
    return t;
}

TCrontabTable::TCrontabTable(std::string_view text)
{
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto begin = beginLine(lines[i]);
        std::size_t end = i + 1;
        if (begin) {
            const std::string endLine = std::string(EndMark) + begin->first;
            // Only another BEGIN stops the search: an END line for a different key is passed over
            // and becomes one of this block's lines.
            while (end < lines.size() && !beginLine(lines[end]) && withoutLineEnd(lines[end]) != endLine)
                ++end;
        }
        // A BEGIN with no END before the text ends, or cut off by another BEGIN, stays a foreign
        // line, and scanning resumes at the next line, which may itself start a block.
        if (!begin || end >= lines.size() || beginLine(lines[end])) {
            parts_.push_back({lines[i], std::nullopt});
            continue;
        }
        Block block{begin->first, begin->second, {}};
        // Inner lines are stored without their '\n'; Text adds one to each.
        for (std::size_t k = i + 1; k < end; ++k)
            block.Lines.emplace_back(withoutLineEnd(lines[k]));
        parts_.push_back({{}, std::move(block)});
        // i moves to the END line and the loop's ++i steps past it.
        i = end;
    }
}

std::string TCrontabTable::Text() const
{
    std::string text;
    for (const Part &part : parts_) {
        if (!part.Task) {
            text += part.Foreign;
            // A last foreign line without a newline gets one here, the one place where foreign
            // bytes change.
            if (!text.ends_with('\n'))
                text += '\n';
            continue;
        }
        text.append(BeginMark).append(part.Task->Key);
        // An empty trigger leaves no trailing space, so the header reads back with the same key
        // and an empty trigger.
        if (!part.Task->Trigger.empty())
            text.append(" ").append(part.Task->Trigger);
        text += '\n';
        for (const std::string &line : part.Task->Lines)
            text.append(line).append("\n");
        text.append(EndMark).append(part.Task->Key).append("\n");
    }
    return text;
}

std::vector<const TCrontabTable::Block *> TCrontabTable::Blocks() const
{
    // The pointers point into parts_ and hold only until the table is next changed or assigned.
    std::vector<const Block *> blocks;
    for (const Part &part : parts_)
        if (part.Task)
            blocks.push_back(&*part.Task);
    return blocks;
}

const TCrontabTable::Block *TCrontabTable::Find(std::string_view key) const
{
    for (const Part &part : parts_)
        if (part.Task && part.Task->Key == key)
            return &*part.Task;
    return nullptr;
}

void TCrontabTable::Put(Block block)
{
    const auto sameKey = [&](const Part &part) { return part.Task && part.Task->Key == block.Key; };
    // Replacing in place keeps the block where the table had it, and the later duplicates of the
    // key are erased, so one block per key is left.
    const auto first = std::find_if(parts_.begin(), parts_.end(), sameKey);
    if (first == parts_.end()) {
        parts_.push_back({{}, std::move(block)});
        return;
    }
    // The key is copied first because block is moved from on the next line.
    const std::string key = block.Key;
    first->Task = std::move(block);
    parts_.erase(std::remove_if(std::next(first), parts_.end(),
                                [&](const Part &part) { return part.Task && part.Task->Key == key; }),
                 parts_.end());
}

bool TCrontabTable::Remove(const std::set<std::string, std::less<>> &keys)
{
    const auto before = parts_.size();
    // Only blocks are erased, never foreign lines; keys without a block match nothing.
    std::erase_if(parts_, [&](const Part &part) { return part.Task && keys.contains(part.Task->Key); });
    return parts_.size() != before;
}

} // namespace qv
