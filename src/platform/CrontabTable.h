#pragma once

#include "platform/TaskSchedulerTrigger.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The whole trigger as the header line of a task's block holds it, so that it
// reads back exactly: "type=2 begin=2025-03-30 start=10:30 duration=0
// interval=0 days=0x22 months=0x0".
std::string TriggerText(const TTaskTrigger &trigger);
// None when the text is not in that form or the trigger fails CheckTrigger.
std::optional<TTaskTrigger> ParseTriggerText(std::string_view text);

// A user's crontab with the program's tasks in it. Each task is one block:
//   # BEGIN quorvix-task <KEY> <trigger text>
//   <cron lines>
//   # END quorvix-task <KEY>
// Everything else is the user's and comes back out byte for byte, in place. A
// BEGIN line whose END does not follow before the next BEGIN or the end of the
// table is not taken for a block.
class TCrontabTable {
public:
    struct Block {
        std::string Key;
        std::string Trigger; // the header's trigger text
        std::vector<std::string> Lines;
    };

    TCrontabTable() = default;
    explicit TCrontabTable(std::string_view text);

    // The table to install: every line ends with a newline (crontab refuses a
    // last line without one).
    std::string Text() const;
    // The program's blocks in table order.
    std::vector<const Block *> Blocks() const;
    // The first block of key, or none.
    const Block *Find(std::string_view key) const;
    // Makes block the task of its key: it takes the place of the key's first
    // block (whose duplicates go), or is appended.
    void Put(Block block);
    // Removes every block of the keys; false when there was none.
    bool Remove(const std::set<std::string, std::less<>> &keys);

private:
    struct Part {
        std::string Foreign; // one line of the user's, with its line end when it had one
        std::optional<Block> Task;
    };
    std::vector<Part> parts_;
};

} // namespace qv
