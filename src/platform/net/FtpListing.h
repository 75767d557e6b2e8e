#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv {

// One entry of a remote folder listing.
struct FtpEntry {
    std::string Name; // exactly as listed: leading blanks kept; never "", ".", "..", nor holding "/" or CR, LF, NUL
    bool IsFolder = false;
    bool IsLink = false;    // a symbolic link (LinkTarget when the listing shows it); handled like a file
    std::string LinkTarget;
    std::int64_t Size = 0;
    std::optional<std::time_t> Modified; // UTC
    std::string Unique;     // MLSD's unique fact: the same for every path to one folder
};

struct FtpListing {
    std::vector<FtpEntry> Entries; // in listing order; no devices, pipes or sockets
    // Lines that were not understood, and entries whose names cannot be used
    // safely; the caller reports them. "." and ".." are left out silently.
    std::vector<std::string> Skipped;
    // MLSD: the unique fact of the listed folder itself ("type=cdir").
    std::string FolderUnique;
};

// "type=file;size=12;modify=20240131120000; name" lines (RFC 3659).
FtpListing ParseMlsdListing(const std::string &data);
// LIST output in Unix "ls -l" or DOS/IIS form, line by line. A date without a
// year takes the year of now, or the year before when that lands more than a
// day after now.
FtpListing ParseListListing(const std::string &data, std::time_t now);

// Keeps a walk through remote folders finite: MLSD shows a link to a folder
// as a folder carrying its target's unique fact, so a loop of links repeats
// a fact. Also stops below MaxDepth levels.
class FtpWalkGuard {
public:
    static constexpr int MaxDepth = 64;

    // True when the folder (depth 0 = the start folder) may be entered; an
    // empty unique fact (LIST servers) is checked for depth only.
    bool Enter(const std::string &unique, int depth);

private:
    std::set<std::string> seen_;
};

} // namespace qv
