/*
 * POSIX helpers for files, folders and processes, mostly thin wrappers over the platform layer.
 * They report failure by return value and record errno through SetLastError instead of throwing.
 * RemoveEmptyFolders climbs from a folder towards stopDir, optionally pruning empty subfolders
 * first, removes each empty folder and stops at the first one that is not empty. LastErrorText
 * turns the recorded error into text.
 */
#include "framework/files/FileUtils.h"

#include "platform/Codepage.h"
#include "platform/FileError.h"
#include "platform/FileOperations.h"
#include "platform/FolderFromRoot.h"
#include "platform/Process.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, so the root never becomes an empty path; "a/b//" gives "a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Whether dir lies inside stop by whole path components; a stop ending in
// "/" only holds what is below it.
bool insideStop(const std::string &dir, const std::string &stop)
{
    // An empty stop puts no bound on the climb.
    if (stop.empty())
        return true;
    // Stop "/data/" holds "/data/x" but not "/data" itself.
    if (stop.back() == '/')
        return dir.size() > stop.size() && dir.starts_with(stop);
    // Stop "/data" holds "/data" and "/data/x" but not "/database", because the next character
    // must be a separator.
    return dir == stop || (dir.starts_with(stop) && dir[stop.size()] == '/');
}

std::string parentOf(const std::string &dir)
{
    const auto slash = dir.find_last_of('/');
    // A folder directly under the root, such as "/x", or a bare name gives an empty parent, which
    // ends the climb.
    return slash == std::string::npos || slash == 0 ? std::string() : dir.substr(0, slash);
}

} // namespace

bool IsDirectoryEmpty(const std::string &dir)
{
    // The closedir deleter closes the handle on every return.
    std::unique_ptr<DIR, int (*)(DIR *)> handle(opendir(dir.c_str()), &closedir);
    if (!handle) {
        // An unreadable folder counts as not empty, and errno is recorded.
        SetLastError(errno);
        return false;
    }
    while (const dirent *d = readdir(handle.get())) {
        const std::string_view name = d->d_name;
        if (name != "." && name != "..")
            return false;
    }
    return true;
}

void PruneEmptySubfolders(const std::string &dir)
{
    try {
        // Pruning is best effort: a FileError leaves whatever could not be removed.
        PruneEmptyFolders(FolderFromRoot(dir, dir).Folder(), {}, {});
    } catch (const FileError &) {
    }
}

std::string RemoveEmptyFolders(std::string dir, const std::string &stopDir, bool removeSubfoldersFirst)
{
    std::string lastRemoved;
    dir = withoutTrailingSlashes(std::move(dir));
    // For example, "/data/a/b" with stop "/data" removes b, then a, then "/data" if each is empty;
    // with stop "/data/" the climb ends after a.
    while (!dir.empty() && dir != "/" && insideStop(dir, stopDir)) {
        if (removeSubfoldersFirst)
            PruneEmptySubfolders(dir);
        if (!IsDirectoryEmpty(dir))
            break;
        // A failed rmdir only records errno; the parent still holds the folder, so the next
        // emptiness check ends the loop.
        if (rmdir(dir.c_str()) == 0)
            lastRemoved = dir;
        else
            SetLastError(errno);
        dir = parentOf(dir);
    }
    // The highest folder removed, or empty when none was removed.
    return lastRemoved;
}

DirEntry GetFileSearchRec(const std::string &fileName)
{
    try {
        // An entry that is not found records ENOENT; a failure in either case returns a default
        // DirEntry.
        if (auto entry = FindEntry(withoutTrailingSlashes(fileName)))
            return *entry;
        SetLastError(ENOENT);
    } catch (const FileError &) {
    }
    return {};
}

std::string ExtractFileNameNoExt(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A leading dot is not an extension, so ".bashrc" stays whole; "a.tar.gz" gives "a.tar".
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

bool RunProcess(const std::string &commandLine, bool wait, uint32_t &exitCode)
{
    return RunProcess(SplitCommandLine(commandLine), wait, exitCode);
}

bool RunProcess(const std::vector<std::string> &args, bool wait, uint32_t &exitCode)
{
    const ProcessResult result = StartProcess(args, wait);
    // exitCode is 0 when no process started; true requires both a start and no error.
    exitCode = result.Started ? result.ExitCode : 0;
    return result.Started && result.Error == 0;
}

std::string LastErrorText()
{
    // No recorded error gives the empty text.
    return LastError() == 0 ? std::string() : SystemErrorText(LastError());
}

std::string OemToAnsiStr(std::string_view oem)
{
    return Cp437ToUtf8(oem);
}

std::string AnsiToOemStr(std::string_view text)
{
    return Utf8ToCp437(text);
}

std::string LoadFileToString(const std::string &fileName)
{
    return ReadFileBytes(fileName);
}

void SaveStringToFile(const std::string &fileName, std::string_view bytes)
{
    WriteFileBytes(fileName, bytes);
}

bool ForceDeleteFile(const std::string &fileName)
{
    struct stat st;
    // A file that is already gone counts as deleted; lstat looks at a link itself, not at its
    // target.
    if (lstat(fileName.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    try {
        DeleteFile(fileName, true);
        return true;
    } catch (const FileError &) {
        return false;
    }
}

bool ForceMoveFile(const std::string &source, const std::string &target)
{
    try {
        // An existing target is replaced; any failure turns into false.
        MoveFile(source, target, ReplaceRule::Always);
        return true;
    } catch (const FileError &) {
        return false;
    }
}

} // namespace qv
