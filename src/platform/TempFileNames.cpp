#include "platform/TempFileNames.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr std::string_view Marker = ".qvtmp-";

std::uint32_t hashOf(std::string_view text)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string firstLineOf(const char *file)
{
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

// The start time of a process in clock ticks after boot, field 22 of its
// stat line; 0 when the process does not exist.
unsigned long long startTimeOf(const std::string &pid)
{
    const std::string line = firstLineOf(("/proc/" + pid + "/stat").c_str());
    // The command name in parentheses may hold blanks and parentheses itself.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    size_t at = close + 2;
    for (int field = 3; field < 22 && at < line.size(); ++field)
        at = line.find(' ', at) + 1;
    unsigned long long start = 0;
    std::from_chars(line.data() + at, line.data() + line.size(), start);
    return start;
}

// Which run this is, as the names say it: the machine and its boot (8 hex
// digits each), and the process with its start time.
struct RunIdentity {
    std::string machine;
    std::string boot;
    std::string process; // "<pid>-<start>"
};

std::string hex8(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

const RunIdentity &thisRun()
{
    static const RunIdentity identity = [] {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        const std::string pid = std::to_string(getpid());
        return RunIdentity{hex8(hashOf(host)), hex8(hashOf(firstLineOf("/proc/sys/kernel/random/boot_id"))),
                           pid + "-" + std::to_string(startTimeOf(pid))};
    }();
    return identity;
}

bool allOf(std::string_view text, bool (*accepted)(char))
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!accepted(c))
            return false;
    return true;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The parts of a temporary name after its marker that say its run: machine,
// boot, process id and start time (the random part after them is only checked).
struct NameParts {
    std::string_view machine, boot, pid, start;
};

// Whether name is one that says its run; its parts then in parts.
bool splitName(std::string_view name, NameParts &parts)
{
    const auto marker = name.rfind(Marker);
    if (!name.starts_with('.') || marker == std::string_view::npos)
        return false;
    std::string_view rest = name.substr(marker + Marker.size());
    std::string_view fields[4];
    for (int i = 0; i < 3; ++i) {
        const auto dash = rest.find('-');
        if (dash == std::string_view::npos)
            return false;
        fields[i] = rest.substr(0, dash);
        rest.remove_prefix(dash + 1);
    }
    fields[3] = rest;
    if (fields[0].size() != 16 || !allOf(fields[0], isHex) || !allOf(fields[1], isDigit) ||
        !allOf(fields[2], isDigit) || fields[3].size() != 8 || !allOf(fields[3], isHex))
        return false;
    parts = {fields[0].substr(0, 8), fields[0].substr(8), fields[1], fields[2]};
    return true;
}

// Whether this process writes into the folder for the first time: a folder
// given by its path is known by the path (no system call per file), an open
// one by its device and inode.
bool firstVisit(int folderFd, const std::string &folder)
{
    static std::mutex mutex;
    static std::set<std::string> paths;
    static std::set<std::pair<dev_t, ino_t>> folders;
    if (folderFd == AT_FDCWD) {
        const std::lock_guard lock(mutex);
        return paths.insert(folder).second;
    }
    struct stat st;
    if (fstat(folderFd, &st) != 0)
        return false;
    const std::lock_guard lock(mutex);
    return folders.insert({st.st_dev, st.st_ino}).second;
}

} // namespace

std::string NewTempName(const std::string &name)
{
    static thread_local std::mt19937 engine{std::random_device{}()};
    const RunIdentity &run = thisRun();
    // The longest name still fits the 255 bytes a name may have.
    return "." + name.substr(0, 180) + std::string(Marker) + run.machine + run.boot + "-" + run.process + "-" +
           hex8(engine());
}

bool IsTempName(std::string_view name)
{
    NameParts parts;
    if (splitName(name, parts))
        return true;
    // Earlier versions: twelve hex digits of chance alone.
    const auto marker = name.rfind(Marker);
    const std::string_view rest = marker == std::string_view::npos ? "" : name.substr(marker + Marker.size());
    return name.starts_with('.') && rest.size() == 12 && allOf(rest, isHex);
}

bool IsLeftoverTempName(std::string_view name)
{
    NameParts parts;
    const RunIdentity &run = thisRun();
    if (!splitName(name, parts) || parts.machine != run.machine)
        return false;
    if (parts.boot != run.boot)
        return true;
    const std::string pid(parts.pid);
    return std::to_string(startTimeOf(pid)) != parts.start;
}

void RemoveLeftoverTempFiles(int folderFd, const std::string &folder)
{
    if (!firstVisit(folderFd, folder))
        return;
    const int fd = openat(folderFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(fdopendir(fd), closedir);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent *entry = readdir(dir.get()))
        if (IsLeftoverTempName(entry->d_name))
            unlinkat(fd, entry->d_name, 0);
}

} // namespace qv
