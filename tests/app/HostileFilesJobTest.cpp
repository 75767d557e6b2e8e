// Jobs run as cron runs them over files that other users, or attackers, put
// in the scanned folders: set-id programs, link loops, names without an
// extension, names holding line breaks and terminal escapes.
#include "QuorvixRunner.h"

#include "engine/JobRun.h"
#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using qv::TStringList;
using qvtest::logHasLine;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string CopyJob = "HOSTILECOPYAAAAA";
const std::string RenameJob = "HOSTILERENAMEAAA";
const std::string InPlaceJob = "HOSTILEINPLACEAA";

class HostileFiles : public ::testing::Test {
protected:
    // Copies every file of folder (and its subfolders) into target.
    void copyJob(const std::string &folder, const std::string &target)
    {
        qvtest::storeJob(CopyJob, {"Name=Copy"}, {TStringList{"Type=1", "Path=" + folder, "IncludeSubfolders=1"}},
                         {TStringList{"Type=0", "Path=" + target}});
    }

    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    const std::string out = (dir / "Out").string();
};

mode_t modeOf(const fs::path &path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Root copying a program that another user may replace must not hand out a
// set-user-id root program.
TEST_F(HostileFiles, ACopyOwnedBySomeoneElseLosesTheSetIdBits)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a source another owner";
    struct Case {
        const char *name;
        uid_t owner;
        gid_t group;
        mode_t copied;
    } cases[] = {
        {"theirs", 65534, 65534, 0755},
        {"mine", geteuid(), getegid(), 06755},
    };
    for (const Case &c : cases) {
        const fs::path source = dir / "In" / c.name;
        qvtest::writeFile(source, "#!/bin/sh\n");
        ASSERT_EQ(chown(source.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(source.c_str(), 06755), 0);
    }
    copyJob(in, out);
    qvtest::runJob(CopyJob);
    for (const Case &c : cases)
        EXPECT_EQ(modeOf(dir / "Out" / c.name), c.copied) << c.name;
}

// A link loop in a folder is one error line; every other file of the folder
// and below is still found and copied.
TEST_F(HostileFiles, ALinkLoopCostsOnlyItself)
{
    for (const char *file : {"a.txt", "z.txt", "sub/b.txt"})
        qvtest::writeFile(dir / "In" / file, file);
    fs::create_symlink("loop", dir / "In/loop");
    fs::create_symlink("round", dir / "In/sub/round");
    copyJob(in, out);
    qvtest::runJob(CopyJob, 2);
    for (const std::string &loop : {in + "/loop", in + "/sub/round"})
        EXPECT_TRUE(logHasLine(CopyJob, "ERROR! Cannot read \"" + loop + "\": Too many levels of symbolic links"))
            << loop;
    for (const char *file : {"a.txt", "z.txt", "b.txt"})
        EXPECT_TRUE(fs::exists(dir / "Out" / file)) << file;
    EXPECT_EQ(qvtest::loadJob(CopyJob).Values("LastExecutionResult"), "Success");
}

// "*.*" gives a name without an extension no trailing dot of its own: the
// names stay as they were, and a 255-byte name still fits.
TEST_F(HostileFiles, NamesWithoutAnExtensionGainNoTrailingDot)
{
    const std::string longName(255, 'n');
    for (const std::string name : {"README", "Makefile", ".hidden", "a.txt", "ends.", longName.c_str()})
        qvtest::writeFile(dir / "In" / name, name);
    copyJob(in, out + "/*.*");
    qvtest::runJob(CopyJob);
    qvtest::storeJob(RenameJob, {"Name=Rename"}, {TStringList{"Type=1", "Path=" + out}},
                     {TStringList{"Type=2", "Path=*.bak.*"}});
    qvtest::runJob(RenameJob, 2);

    const struct {
        std::string source, copied, renamed;
    } cases[] = {
        {"README", "README", "README.bak"},
        {"Makefile", "Makefile", "Makefile.bak"},
        {".hidden", ".hidden", ".hidden.bak"},
        {"a.txt", "a.txt", "a.bak.txt"},
        {"ends.", "ends.", "ends.bak."},
        {longName, longName, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.substr(0, 20));
        EXPECT_TRUE(logHasLine(CopyJob, "Copied " + in + "/" + c.source + " to " + out + "/" + c.copied));
        if (!c.renamed.empty()) {
            EXPECT_EQ(qvtest::readFile(dir / "Out" / c.renamed), c.source);
        }
    }
    EXPECT_TRUE(logHasLine(RenameJob, "ERROR! Failed to rename " + out + "/" + longName + " to " + longName +
                                      ".bak File name too long"))
        << "too long with the added extension, and said so";
}

// A name can neither start a log line of its own nor reach a terminal that
// shows the log with an escape sequence.
TEST_F(HostileFiles, ControlCharactersInNamesAreLoggedEscaped)
{
    qvtest::writeFile(dir / "In/new\nline.txt", "1");
    qvtest::writeFile(dir / "In/red\x1b[31m\x7f.txt", "2");
    copyJob(in, out);
    qvtest::runJob(CopyJob);
    EXPECT_EQ(logLines(CopyJob), (Lines{
                                     "+ + + Job started + + +",
                                     "+ + Folder source started + +",
                                     "Scanning " + in,
                                     "Using " + in + "/new\\nline.txt",
                                     "Using " + in + "/red\\x1b[31m\\x7f.txt",
                                     "- - Folder source completed - -",
                                     "+ + Copy action started + +",
                                     "Copied " + in + "/new\\nline.txt to " + out + "/new\\nline.txt",
                                     "Copied " + in + "/red\\x1b[31m\\x7f.txt to " + out + "/red\\x1b[31m\\x7f.txt",
                                     "- - Copy action completed - -",
                                     "- - - Job completed - - -",
                                     "",
                                 }));
    EXPECT_EQ(qvtest::readFile(dir / "Out/new\nline.txt"), "1") << "the file itself keeps its name";
}

// What a file outside the scanned folder looks like to someone who checks
// it was left alone.
struct FileState {
    std::string content;
    mode_t mode = 0;
    timespec modified{};
    std::string storedAttributes;

    bool operator==(const FileState &other) const
    {
        return content == other.content && mode == other.mode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && storedAttributes == other.storedAttributes;
    }
};

FileState stateOf(const fs::path &file)
{
    FileState state;
    state.content = qvtest::readFile(file);
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    state.mode = st.st_mode & 07777;
    state.modified = st.st_mtim;
    char value[16];
    const ssize_t length = getxattr(file.c_str(), qv::AttributesXattrName, value, sizeof value);
    if (length > 0)
        state.storedAttributes.assign(value, static_cast<size_t>(length));
    return state;
}

// A link in a scanned folder to a file outside it: an action that changes
// files in place fails that file, saying it is a link, and leaves the file it
// points to as it was, while a plain file beside it is changed.
TEST_F(HostileFiles, InPlaceActionsDoNotChangeAFileThroughALink)
{
    const struct {
        const char *name;
        TStringList action;
        const char *failed;
    } cases[] = {
        {"attributes", {"Type=4", "AttributeHidden=1", "AttributeReadonly=1"}, "change attributes of"},
        {"dates", {"Type=5", "DateType=1", "DateDate=36526", "DateTime=0.5", "DateCreation=0"}, "change date of"},
        {"text", {"Type=9", "Path=secret", "PathReplace=public", "PathMatchType=1"}, "do replacements in"},
        {"encrypt", {"Type=12", "Password=pw"}, "encrypt"},
        {"decrypt", {"Type=13", "Password=pw"}, "decrypt"},
    };
    const fs::path victim = dir / "outside/victim.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "In");
        fs::remove_all(dir / "outside");
        fs::remove(qv::GetLogFileName(InPlaceJob));
        qvtest::writeFile(victim, "secret data");
        qvtest::writeFile(dir / "In/plain.txt", "secret data");
        fs::create_symlink("../outside/victim.txt", dir / "In/lnk.txt");
        const FileState before = stateOf(victim);
        qvtest::storeJob(InPlaceJob, {"Name=In place"}, {TStringList{"Type=1", "Path=" + in}}, {c.action});
        qvtest::runJob(InPlaceJob, 2);

        EXPECT_TRUE(stateOf(victim) == before) << "the file outside was changed";
        EXPECT_TRUE(fs::is_symlink(dir / "In/lnk.txt"));
        EXPECT_TRUE(logHasLine(InPlaceJob, "ERROR! Failed to " + std::string(c.failed) + " " + in +
                                           "/lnk.txt The file is a symbolic link"))
            << qvtest::readFile(qv::GetLogFileName(InPlaceJob));
        EXPECT_FALSE(logHasLine(InPlaceJob, "ERROR! Failed to " + std::string(c.failed) + " " + in + "/plain.txt"));
    }
}

} // namespace
