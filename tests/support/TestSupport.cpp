/*
 * Gives each test process a private temporary root and helpers built on it. root() creates the
 * folder on first use, and isolateEnvironment points the home and data variables there. TempDir
 * hands out numbered subfolders, and removeRoot deletes everything at the end. The file helpers
 * read and write whole files in binary mode, and asUnprivilegedUser runs a check as a lesser user
 * when the process is root.
 */
#include "TestSupport.h"
#include "framework/text/Translation.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <grp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

namespace {

std::filesystem::path makeRoot()
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvix-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test's temporary folder " + pattern);
    return pattern;
}

} // namespace

const std::filesystem::path &root()
{
    // A function-local static: created once, on the first call, and the same path afterwards.
    static const std::filesystem::path path = makeRoot();
    return path;
}

void isolateEnvironment()
{
    std::filesystem::create_directories(root() / "home");
    setenv("HOME", (root() / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root() / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root() / "home/.local/share").c_str(), 1);
    setenv("QUORVIX_HOME", (root() / "data").c_str(), 1);
    setenv("QUORVIX_CRONTAB", NoCrontab, 1);
    // The program runs in English; tests that check other languages say so themselves.
    qv::SetCurrentLanguage("en");
}

void removeRoot()
{
    std::error_code ec;
    std::filesystem::remove_all(root(), ec);
}

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    // Successive objects get tmp0, tmp1, and so on; the atomic counter keeps names distinct across
    // threads.
    path_ = root() / ("tmp" + std::to_string(counter++));
    // Clears anything already at that name so the folder starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests may leave read-only files and folders behind; make them removable.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // Errors are ignored so that a destructor never throws.
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path &file, const std::string &bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    // trunc replaces any earlier content.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Checks the stream after the write, so a failed open or write throws.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

mode_t modeOf(const std::filesystem::path &path)
{
    struct stat st {};
    // The mask drops the file-type bits: 0100644 for a regular file becomes 0644.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::map<std::string, std::string> fileTree(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    // Directory links are not followed, and an unreadable folder throws.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

std::vector<std::string> namesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // std::sort compares bytes, so "Z" sorts before "a".
    std::sort(names.begin(), names.end());
    return names;
}

std::string failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        return e.what();
    }
    // Exceptions not derived from std::exception pass through to the caller.
    return "";
}

bool asUnprivilegedUser(const std::function<bool()> &check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start a child process");
    if (child == 0) {
        // setgroups and setresgid must come before setresuid, because after the uid changes the
        // process can no longer change its groups.
        const bool dropped = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                             setresuid(65534, 65534, 65534) == 0;
        prctl(PR_SET_DUMPABLE, 1); // keeps /proc/self/fd usable after the change of user
        // _exit skips the parent's atexit handlers and stream flushes in the child. Exit code 1
        // means the drop failed or the check returned false.
        _exit(dropped && geteuid() == 65534 && check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        throw std::runtime_error("lost the child process");
    // A child killed by a signal counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qvtest
