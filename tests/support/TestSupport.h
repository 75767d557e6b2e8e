#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qvtest {

// The temporary folder of this test process. It is also the process's HOME and
// holds its data folder (QUORVIX_HOME = root()/data), so no test ever touches
// the real one. Removed when the process ends.
const std::filesystem::path &root();

// A crontab program that cannot exist: what QUORVIX_CRONTAB names unless a
// test points it at a fake crontab of its own (and back here when it is done).
inline constexpr const char *NoCrontab = "/nonexistent/quorvix-tests/crontab";

// Points HOME, the XDG folders and QUORVIX_HOME below root(), QUORVIX_CRONTAB
// at NoCrontab (no test reaches the machine's crontab), and selects the
// program's language; every test main calls it before anything else.
void isolateEnvironment();
// Removes root() with everything below it; the mains call it last.
void removeRoot();

// A fresh, empty folder below root(), removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its parent folders.
void writeFile(const std::filesystem::path &file, const std::string &bytes);
// Reads a whole file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::filesystem::path &file);
// The permission bits of path, set-id and sticky bits included; 0 when it
// cannot be read.
mode_t modeOf(const std::filesystem::path &path);
// Every regular file below folder: its path relative to folder -> its
// content. A missing folder has none.
std::map<std::string, std::string> fileTree(const std::filesystem::path &folder);

// Every name in folder, sorted, temporary files included: shows any file a
// failed write left behind.
std::vector<std::string> namesIn(const std::filesystem::path &folder);

// The message of the exception work throws; empty when it throws none.
std::string failureOf(const std::function<void()> &work);

// The result of check run without root's rights, so that permission bits
// count: in a child process as the user nobody (65534) when this process is
// root, else right here. Files it needs must be reachable by that user.
bool asUnprivilegedUser(const std::function<bool()> &check);

} // namespace qvtest
