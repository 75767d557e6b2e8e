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
    std::int64_t Size = 0;  // a link's own size where LIST shows the link
    bool SizeKnown = false; // the listing gave Size (MLSD may leave it out)
    std::optional<std::time_t> Modified; // UTC; unknown when the listing gave none or one no calendar has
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
// a fact. Also stops below MaxDepth levels, and after MaxFolders listings: a
// LIST server shows no unique fact, and two links back in each folder make
// 2^64 folders of a depth-bound walk.
class FtpWalkGuard {
public:
    static constexpr int MaxDepth = 64;
    static constexpr int MaxFolders = 10000;

    explicit FtpWalkGuard(int maxFolders = MaxFolders) : maxFolders_(maxFolders) {}

    // True when the folder (depth 0 = the start folder) may be entered; an
    // empty unique fact (LIST servers) is checked for depth only.
    bool Enter(const std::string &unique, int depth);
    // Counts a folder about to be listed: false when the walk has listed
    // its most already.
    bool List();

private:
    std::set<std::string> seen_;
    int maxFolders_;
    int listed_ = 0;
};

} // namespace qv
