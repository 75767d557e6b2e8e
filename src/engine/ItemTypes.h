#pragma once

#include <string>

namespace qv {

// The list an item belongs to.
enum class TItemKind { Source, Action };

// The "Type" numbers stored with each source. Stored records depend on them:
// never renumber, only add at the end.
enum class TSourceType : int { File = 0, Folder = 1, Mail = 2, Ftp = 3, Http = 4 };

// The "Type" numbers stored with each action; the same rule holds.
enum class TActionType : int {
    Copy = 0,
    Move = 1,
    Rename = 2,
    Delete = 3,
    Attributes = 4,
    Dates = 5,
    Zip = 6,
    Unzip = 7,
    Command = 8,
    TextReplace = 9,
    Email = 10,
    Ftp = 11,
    Encrypt = 12,
    Decrypt = 13,
};

// The name of a stored type number as the run's log shows it ("Folder",
// "Set attribute"); empty for a number no kind has.
std::string ItemTypeName(TItemKind kind, int type);

} // namespace qv
