/*
 * Tests the file operations of the platform layer: CopyFile, CopyFileUnlessReplacing with
 * FileReplacement, MoveFile, DeleteFile, WriteFileBytes and ReadFileBytes, InPlaceRewrite with
 * PlaceRewrite and ReplacementBatch, and folder creation and removal. ScopedFileFault makes one
 * kind of system call fail with a chosen errno for as long as it lives, and ScopedCopyInterruption
 * changes files mid-copy. The recurring checks are these: each ReplaceRule refuses or replaces as
 * it should, and copies keep content, mode, stored attributes and modification time. A failure
 * leaves the old target and no temporary file, and every error is a FileError whose code LastError
 * also returns.
 */
#include "platform/DirListing.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/FileOperations.h"
#include "platform/FileTimes.h"
#include "platform/ReplacementBatch.h"
#include "support/BindMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace qv;

// Masks down to the permission and set-id bits, so modes compare with octal literals.
mode_t modeOf(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The errno of the FileError that action throws, or 0.
int errorOf(const std::function<void()> &action)
{
    // Any exception other than FileError passes through and fails the test. For a FileError,
    // LastError must match its code.
    try {
        action();
    } catch (const FileError &e) {
        EXPECT_EQ(LastError(), e.Code());
        return e.Code();
    }
    return 0;
}

// The names in a folder: shows any temporary file left behind.
std::vector<std::string> namesIn(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    // ListNames is enough here, and the listing's byte order lets expected vectors be written
    // sorted.
    for (const DirEntry &e : ListDirectory(dir, ListNames))
        names.push_back(e.Name);
    return names;
}

using Names = std::vector<std::string>;

// A source file with a known time, mode and attributes.
std::string makeSource(const qvtest::TempDir &dir, const std::string &name = "src.txt")
{
    const std::string source = dir / name;
    qvtest::writeFile(source, "source content");
    SetFileAttributes(source, faSysFile | faHidden);
    chmod(source.c_str(), 0640);
    // The first time is the one expectCopyOfSource reads back as Modified, nanoseconds included,
    // so copies must keep sub-second precision.
    SetFileTimes(source, timespec{1234567890, 123456789}, timespec{1300000000, 0});
    return source;
}

void expectCopyOfSource(const std::string &copy)
{
    EXPECT_EQ(qvtest::readFile(copy), "source content");
    EXPECT_EQ(modeOf(copy), 0640u);
    EXPECT_EQ(GetFileAttributes(copy), faSysFile | faHidden);
    const FileTimes times = GetFileTimes(copy);
    EXPECT_EQ(times.Modified.tv_sec, 1234567890);
    EXPECT_EQ(times.Modified.tv_nsec, 123456789);
}

TEST(FileOperations, CopyKeepsTimeModeAndAttributes)
{
    qvtest::TempDir dir;
    const std::string source = makeSource(dir);
    // Never is enough, since copy.txt does not exist yet.
    CopyFile(source, dir / "copy.txt", ReplaceRule::Never);
    expectCopyOfSource(dir / "copy.txt");
    EXPECT_EQ(namesIn(dir.path()), (Names{"copy.txt", "src.txt"}));

    // With a read-only source, the copy gains faReadOnly alongside the stored system and hidden
    // bits.
    chmod(source.c_str(), 0444);
    CopyFile(source, dir / "ro-copy.txt", ReplaceRule::Never);
    EXPECT_EQ(GetFileAttributes(dir / "ro-copy.txt"), faReadOnly | faSysFile | faHidden);
}

// The copy reads no further than the size it was told, except for a file that
// says it is empty: a pseudo file has its content all the same.
TEST(FileOperations, AFileThatSaysItIsEmptyIsCopiedToItsEnd)
{
    qvtest::TempDir dir;
    const std::string copy = (dir / "version").string();
    // Files in /proc report size 0 yet have content, so this copy must read on to end of file.
    CopyFile("/proc/version", copy, ReplaceRule::Never);
    const std::string content = qvtest::readFile(copy);
    EXPECT_FALSE(content.empty());
    EXPECT_EQ(content, qvtest::readFile("/proc/version"));
}

TEST(FileOperations, CopyReplaceRules)
{
    qvtest::TempDir dir;
    const std::string source = makeSource(dir);
    const std::string target = dir / "target.txt";
    const std::string readOnly = dir / "readonly.txt";
    qvtest::writeFile(target, "old");
    qvtest::writeFile(readOnly, "old");
    chmod(readOnly.c_str(), 0444);

    EXPECT_EQ(errorOf([&] { CopyFile(source, target, ReplaceRule::Never); }), EEXIST);
    EXPECT_EQ(qvtest::readFile(target), "old");
    EXPECT_EQ(errorOf([&] { CopyFile(source, readOnly, ReplaceRule::UnlessReadOnly); }), EACCES)
        << "refused by the layer, even for root";
    EXPECT_EQ(qvtest::readFile(readOnly), "old");

    CopyFile(source, target, ReplaceRule::UnlessReadOnly);
    expectCopyOfSource(target);
    // Always replaces the 0444 target, and the result takes the source's 0640 mode, not the
    // replaced file's.
    CopyFile(source, readOnly, ReplaceRule::Always);
    expectCopyOfSource(readOnly);

    EXPECT_EQ(errorOf([&] { CopyFile(dir / "missing", dir / "x", ReplaceRule::Always); }), ENOENT);
    EXPECT_EQ(errorOf([&] { CopyFile(dir.path(), dir / "x", ReplaceRule::Always); }), EISDIR);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    // The FIFO is refused with EINVAL instead of blocking on a read that would wait for a writer.
    EXPECT_EQ(errorOf([&] { CopyFile(dir / "pipe", dir / "x", ReplaceRule::Always); }), EINVAL) << "and no hang";
    std::filesystem::remove(dir / "pipe");
    // A missing target folder reports ENOENT and creates nothing.
    EXPECT_EQ(errorOf([&] { CopyFile(source, dir / "no/such/folder/x", ReplaceRule::Always); }), ENOENT);
    EXPECT_EQ(namesIn(dir.path()), (Names{"readonly.txt", "src.txt", "target.txt"})) << "no temporary file is left";
}

TEST(FileOperations, FailedCopyLeavesTheOldTarget)
{
    qvtest::TempDir dir;
    const std::string source = makeSource(dir);
    const std::string target = dir / "target.txt";
    qvtest::writeFile(target, "old");
    {
        // Data writes fail as on a full disk while the old target still exists.
        ScopedFileFault diskFull(FileFault::CopyData, ENOSPC);
        EXPECT_EQ(errorOf([&] { CopyFile(source, target, ReplaceRule::Always); }), ENOSPC);
    }
    // The target still reads "old" and only src.txt and target.txt are listed, so a failed copy
    // never reaches the target's name.
    EXPECT_EQ(qvtest::readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), (Names{"src.txt", "target.txt"}));
}

TEST(FileOperations, AFailedCopyToANewTargetLeavesNothing)
{
    qvtest::TempDir dir;
    const std::string source = makeSource(dir);
    // A fault is made per rule, so every rule meets a failing write.
    for (const ReplaceRule rule : {ReplaceRule::Never, ReplaceRule::UnlessReadOnly, ReplaceRule::Always}) {
        ScopedFileFault diskFull(FileFault::CopyData, ENOSPC);
        EXPECT_EQ(errorOf([&] { CopyFile(source, dir / "new.txt", rule); }), ENOSPC);
        EXPECT_EQ(namesIn(dir.path()), (Names{"src.txt"}));
    }
}

// An owner who is not root cannot write attributes into a read-only file, so
// a copy must take them before it takes the mode.
TEST(FileOperations, ACopyOfAReadOnlyFileKeepsItsAttributesForAnOwnerWhoIsNotRoot)
{
    // A folder with mode 0777 under /tmp, so the unprivileged user can create the copy there.
    std::string pattern = "/tmp/quorvix-copy-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const std::filesystem::path dir = pattern;
    chmod(dir.c_str(), 0777);
    const std::string source = dir / "src.txt";
    qvtest::writeFile(source, "content");
    // The source is made read-only with stored bits by the test's own user, before the switch.
    SetFileAttributes(source, faSysFile | faHidden | faReadOnly);
    const auto copyAndCheck = [&] {
        try {
            CopyFile(source, dir / "copy.txt", ReplaceRule::Never);
            return GetFileAttributes(dir / "copy.txt") == (faSysFile | faHidden | faReadOnly);
        } catch (const FileError &) {
            return false;
        }
    };
    // Runs as another user, because root could write the attributes into a read-only copy in any
    // order.
    EXPECT_TRUE(qvtest::asUnprivilegedUser(copyAndCheck));
    std::filesystem::remove_all(dir);
}

// A copy is created with its final mode where that is safe; where the umask
// or the folder's default ACL would change that mode, the mode is set after.
TEST(FileOperations, ACopyHasTheSourcesModeWhateverTheFolderAndUmaskWouldGive)
{
    qvtest::TempDir dir;
    // A default ACL that gives new files at most rwxr-x---, whatever the umask.
    const std::filesystem::path aclFolder = dir / "acl";
    std::filesystem::create_directories(aclFolder);
    const struct {
        uint32_t version = 2;
        struct {
            uint16_t tag, perm;
            uint32_t id;
        } entries[3] = {{0x01, 7, ~0u}, {0x04, 5, ~0u}, {0x20, 0, ~0u}};
    } acl;
    // If the file system takes no ACLs, the rounds for the ACL folder are skipped, not failed.
    const bool aclSet = setxattr(aclFolder.c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) == 0;
    const std::string source = dir / "src.txt";
    qvtest::writeFile(source, "content");
    // 0666 and 0777 carry group and other write bits that a common umask strips, and 0705 gives
    // others bits the default ACL denies. These modes can only come out right if set after
    // creation.
    for (const mode_t mode : {0644, 0666, 0777, 0600, 0444, 0705}) {
        for (const std::filesystem::path &folder : {dir.path(), aclFolder}) {
            if (folder == aclFolder && !aclSet)
                continue;
            SCOPED_TRACE(testing::Message() << std::oct << mode << " in " << folder);
            ASSERT_EQ(chmod(source.c_str(), mode), 0);
            const std::string copy = folder / "copy.txt";
            // Missing is the right guess here, so nothing waits to replace and nullptr comes back.
            EXPECT_EQ(CopyFileUnlessReplacing(source, copy, ReplaceRule::Never, TargetGuess::Missing), nullptr);
            EXPECT_EQ(modeOf(copy), mode);
            std::filesystem::remove(copy);
        }
    }
}

// Whatever a caller guesses about the target, the outcome is the one the
// rule gives for what is there: a copy to put in place for a target to
// replace, the copy in place for a new one, or the same error.
TEST(FileOperations, CopyUnlessReplacingGivesTheSameOutcomeForEitherGuess)
{
    enum Target { None, File, ReadOnlyFile, Folder };
    const struct {
        Target target;
        ReplaceRule rule;
        int error;          // 0: copied
        bool waitsToReplace; // the copy comes back for the caller to put in place
    } cases[] = {
        {None, ReplaceRule::Never, 0, false},          {None, ReplaceRule::Always, 0, false},
        {File, ReplaceRule::Never, EEXIST, false},     {File, ReplaceRule::UnlessReadOnly, 0, true},
        {File, ReplaceRule::Always, 0, true},          {ReadOnlyFile, ReplaceRule::UnlessReadOnly, EACCES, false},
        {ReadOnlyFile, ReplaceRule::Always, 0, true},  {Folder, ReplaceRule::Never, EEXIST, false},
        {Folder, ReplaceRule::Always, EISDIR, false},
    };
    // Each case runs under both guesses in a fresh folder, so a wrong guess must still give the
    // table's outcome.
    for (const auto &c : cases)
        for (const TargetGuess guess : {TargetGuess::Missing, TargetGuess::Existing}) {
            SCOPED_TRACE(testing::Message() << "target " << c.target << ", rule " << int(c.rule) << ", guess "
                                            << int(guess));
            qvtest::TempDir dir;
            const std::string source = makeSource(dir);
            const std::string target = dir / "target";
            if (c.target == Folder)
                std::filesystem::create_directory(target);
            else if (c.target != None)
                qvtest::writeFile(target, "old");
            if (c.target == ReadOnlyFile)
                chmod(target.c_str(), 0444);
            std::unique_ptr<FileReplacement> waiting;
            // A returned replacement means the copy is complete, while the target keeps "old"
            // until Commit.
            EXPECT_EQ(errorOf([&] { waiting = CopyFileUnlessReplacing(source, target, c.rule, guess); }), c.error);
            EXPECT_EQ(waiting != nullptr, c.waitsToReplace);
            if (waiting) {
                EXPECT_EQ(qvtest::readFile(target), "old") << "not yet replaced";
                // Commit puts the waiting copy in place under the same rule.
                waiting->Commit(c.rule);
            }
            if (c.error == 0) {
                expectCopyOfSource(target);
            } else if (c.target != Folder) {
                EXPECT_EQ(qvtest::readFile(target), "old");
            }
            // A folder target is also named target, so the same two names are expected in every
            // case.
            EXPECT_EQ(namesIn(dir.path()), (Names{"src.txt", "target"})) << "no temporary file is left";
        }
}

TEST(FileOperations, MoveReplaceRules)
{
    qvtest::TempDir dir;
    const std::string source = dir / "a.txt";
    const std::string target = dir / "b.txt";
    qvtest::writeFile(source, "a");
    qvtest::writeFile(target, "b");

    // Never refuses an existing name and leaves both files untouched.
    EXPECT_EQ(errorOf([&] { MoveFile(source, target, ReplaceRule::Never); }), EEXIST);
    EXPECT_EQ(qvtest::readFile(source), "a");
    EXPECT_EQ(qvtest::readFile(target), "b");

    chmod(target.c_str(), 0444);
    EXPECT_EQ(errorOf([&] { MoveFile(source, target, ReplaceRule::UnlessReadOnly); }), EACCES);
    EXPECT_EQ(qvtest::readFile(target), "b");
    MoveFile(source, target, ReplaceRule::Always);
    EXPECT_EQ(qvtest::readFile(target), "a");
    EXPECT_FALSE(std::filesystem::exists(source));

    MoveFile(target, dir / "c.txt", ReplaceRule::Never);
    EXPECT_EQ(qvtest::readFile(dir / "c.txt"), "a");
    // source was already moved away above, so a second move finds nothing.
    EXPECT_EQ(errorOf([&] { MoveFile(source, dir / "d.txt", ReplaceRule::Never); }), ENOENT);

    std::filesystem::create_directory(dir / "folder");
    // A folder moves by rename within one file system.
    MoveFile(dir / "folder", dir / "renamed", ReplaceRule::Never);
    EXPECT_TRUE(DirectoryExists(dir / "renamed"));
}

TEST(FileOperations, MoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    qvtest::TempDir dir;
    const std::string source = makeSource(dir);
    const std::string target = dir / "moved.txt";
    // Every rename fails with EXDEV while this lives, so MoveFile takes its copy-then-remove path
    // even on one file system.
    ScopedFileFault crossDevice(FileFault::Rename, EXDEV);

    // A failure while copying data and one while syncing must both keep the source and leave no
    // partial target.
    for (const FileFault failure : {FileFault::CopyData, FileFault::Sync}) {
        ScopedFileFault fault(failure, EIO);
        EXPECT_EQ(errorOf([&] { MoveFile(source, target, ReplaceRule::Never); }), EIO);
        EXPECT_EQ(qvtest::readFile(source), "source content") << "the source stays until the copy is complete";
        EXPECT_EQ(namesIn(dir.path()), (Names{"src.txt"}));
    }

    qvtest::writeFile(target, "old");
    // The copy path keeps the rules: Never refuses an existing target.
    EXPECT_EQ(errorOf([&] { MoveFile(source, target, ReplaceRule::Never); }), EEXIST);
    EXPECT_EQ(qvtest::readFile(target), "old");

    MoveFile(source, target, ReplaceRule::Always);
    expectCopyOfSource(target);
    EXPECT_FALSE(std::filesystem::exists(source));

    std::filesystem::create_directory(dir / "folder");
    // A folder is not moved by copying, so the rename's EXDEV comes back as the error.
    EXPECT_EQ(errorOf([&] { MoveFile(dir / "folder", dir / "elsewhere", ReplaceRule::Never); }), EXDEV);
}

// The copy of a set-id program that belongs to someone else than its source
// must not keep the bits: root copying a user's program would hand out root.
TEST(FileOperations, SetIdBitsStayOnlyWithTheSourcesOwnerAndGroup)
{
    // Giving a file another owner needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a source another owner";
    const uid_t me = geteuid();
    const gid_t myGroup = getegid();
    // Set-user-id survives only when the source's owner is the copier, and set-group-id only when
    // the group matches as well. For example, another group turns 06755 into 04755, while another
    // owner drops both bits whatever the group.
    const struct Case {
        const char *name;
        uid_t owner;
        gid_t group;
        mode_t mode, copied;
    } cases[] = {
        {"another owner", 65534, 65534, 06755, 0755},
        {"another owner, own group", 65534, myGroup, 06755, 0755},
        {"another group", me, 65534, 06755, 04755},
        {"own owner and group", me, myGroup, 06755, 06755},
        {"no set-id bits", 65534, 65534, 0750, 0750},
    };
    // A plain copy, and a move forced onto its copy path, must drop the bits alike.
    const std::function<void(const std::string &, const std::string &)> operations[] = {
        [](const std::string &from, const std::string &to) { CopyFile(from, to, ReplaceRule::Never); },
        [](const std::string &from, const std::string &to) {
            ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
            MoveFile(from, to, ReplaceRule::Never);
        },
    };
    qvtest::TempDir dir;
    for (const Case &c : cases) {
        for (size_t op = 0; op < std::size(operations); ++op) {
            SCOPED_TRACE(std::string(c.name) + (op == 0 ? ", copied" : ", moved across file systems"));
            const std::string source = dir / "program";
            const std::string target = dir / "copy";
            qvtest::writeFile(source, "#!/bin/sh\n");
            ASSERT_EQ(chown(source.c_str(), c.owner, c.group), 0);
            ASSERT_EQ(chmod(source.c_str(), c.mode), 0); // after chown, which clears the bits
            operations[op](source, target);
            EXPECT_EQ(modeOf(target), c.copied);
            std::filesystem::remove(source);
            // Both files are removed so the next round starts from an empty name.
            std::filesystem::remove(target);
        }
    }
}

// A source truncated, grown or rewritten while it is copied gives no torn
// copy: the copy fails, its temporary file goes, the old target stays, and a
// move keeps its source.
TEST(FileOperations, ASourceThatChangesWhileItIsCopiedIsNotPutInPlace)
{
    const struct Change {
        const char *name;
        std::function<void(const std::string &)> apply;
    } changes[] = {
        {"truncated", [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 3), 0); }},
        {"grown", [](const std::string &path) { qvtest::writeFile(path, "source content and more"); }},
        {"rewritten at the same size",
         [](const std::string &path) { qvtest::writeFile(path, "SOURCE CONTENT"); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        qvtest::TempDir dir;
        const std::string source = makeSource(dir);
        const std::string target = dir / "target.txt";
        qvtest::writeFile(target, "old");
        // Runs during each copy below and applies this round's change to the source.
        ScopedCopyInterruption interruption([&](const std::string &) { change.apply(source); });

        // SourceChangedError is a code of the layer's own, carried by FileError like an errno.
        EXPECT_EQ(errorOf([&] { CopyFile(source, target, ReplaceRule::Always); }), SourceChangedError);
        EXPECT_EQ(qvtest::readFile(target), "old");
        EXPECT_EQ(errorOf([&] { CopyFile(source, dir / "new.txt", ReplaceRule::Never); }), SourceChangedError);
        {
            ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
            // The cross-device move copies, finds the change, discards its copy and keeps the
            // source.
            EXPECT_EQ(errorOf([&] { MoveFile(source, dir / "moved.txt", ReplaceRule::Never); }),
                      SourceChangedError);
        }
        EXPECT_TRUE(FileExists(source)) << "a move never removes a source that changed";
        EXPECT_EQ(namesIn(dir.path()), (Names{"src.txt", "target.txt"})) << "no copy and no temporary file";
    }
    // The message is the action, the quoted path, then the description of the code.
    EXPECT_EQ(FileError(SourceChangedError, "Cannot copy", "/in/a.txt").what(),
              std::string("Cannot copy \"/in/a.txt\": The file changed while it was copied"));
}

// A target that is the source's own directory entry reached by another path:
// a move across file systems would copy onto the source and then remove it,
// the copy with it. The file stays whole, under every rule; a bind mount
// crosses file systems for real, the other paths through the fault seam.
TEST(FileOperations, ACopyOrMoveOntoItselfThroughAnotherPathLeavesTheFile)
{
    qvtest::TempDir dir;
    const std::string in = dir / "in";
    std::filesystem::create_directories(dir / "in");
    std::filesystem::create_directories(dir / "bind");
    std::filesystem::create_directories(dir / "other");
    std::filesystem::create_directory_symlink(dir / "in", dir / "link");
    // A bind mount needs privileges. When it fails, only the bound path is skipped.
    const qvtest::BindMount bind(in, dir / "bind");
    if (!bind.Mounted())
        std::cout << "[ SKIPPED  ] the bind-mounted path: " << bind.Error() << '\n';
    const std::string source = in + "/a.txt";
    // These reach a.txt through a double slash, a dot, a parent step, a folder link or the bind
    // mount, so a string comparison cannot tell they name the source.
    const std::string paths[] = {dir.path().string() + "//in/a.txt", in + "/./a.txt", dir / "other/../in/a.txt",
                                 dir / "link/a.txt", dir / "bind/a.txt"};
    const struct {
        const char *name;
        std::function<void(const std::string &, ReplaceRule)> run;
    } operations[] = {
        {"copy", [&](const std::string &to, ReplaceRule rule) { CopyFile(source, to, rule); }},
        {"job's copy", [&](const std::string &to, ReplaceRule rule) {
             EXPECT_EQ(CopyFileUnlessReplacing(source, to, rule, TargetGuess::Missing), nullptr);
         }},
        {"move", [&](const std::string &to, ReplaceRule rule) { MoveFile(source, to, rule); }},
        {"move across file systems", [&](const std::string &to, ReplaceRule rule) {
             ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
             MoveFile(source, to, rule);
         }},
    };
    qvtest::writeFile(source, "source content");
    for (const std::string &path : paths) {
        if (path.find("/bind/") != std::string::npos && !bind.Mounted())
            continue;
        for (const auto &operation : operations)
            for (const ReplaceRule rule : {ReplaceRule::Never, ReplaceRule::UnlessReadOnly, ReplaceRule::Always}) {
                SCOPED_TRACE(std::string(operation.name) + " to " + path + ", rule " + std::to_string(int(rule)));
                // Every operation under every rule must succeed without change when the target is
                // the source's own entry.
                EXPECT_EQ(errorOf([&] { operation.run(path, rule); }), 0);
                EXPECT_EQ(qvtest::readFile(source), "source content");
                EXPECT_EQ(namesIn(in), Names{"a.txt"});
            }
    }

    // Another name of the file is another entry: the move takes place.
    ASSERT_EQ(link(source.c_str(), (in + "/hard.txt").c_str()), 0);
    {
        ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
        MoveFile(source, in + "/hard.txt", ReplaceRule::Always);
    }
    EXPECT_EQ(namesIn(in), Names{"hard.txt"});
    EXPECT_EQ(qvtest::readFile(in + "/hard.txt"), "source content");
}

// A file that takes the name of a file being moved across file systems,
// while it is copied, is another file: the move leaves it there.
TEST(FileOperations, AMoveAcrossFileSystemsKeepsAFileThatTookTheSourcesName)
{
    qvtest::TempDir dir;
    const std::string source = makeSource(dir);
    const ScopedFileFault crossDevice(FileFault::Rename, EXDEV);
    // Mid-copy, another file is renamed over the source's name.
    const ScopedCopyInterruption takeName([&](const std::string &) {
        qvtest::writeFile(dir / "other.txt", "another file");
        std::filesystem::rename(dir / "other.txt", source);
    });
    // The copy completes and stays at moved.txt, but the name now holds another file, so it is not
    // removed and the move reports SourceChangedError.
    EXPECT_EQ(errorOf([&] { MoveFile(source, dir / "moved.txt", ReplaceRule::Never); }), SourceChangedError);
    EXPECT_EQ(qvtest::readFile(source), "another file");
    expectCopyOfSource(dir / "moved.txt");
}

// /dev/shm is a tmpfs of its own here; where it is not, there is nothing to cross.
TEST(FileOperations, MoveToAnotherFileSystem)
{
    qvtest::TempDir dir;
    struct stat here, there;
    // Equal st_dev values mean /dev/shm is on the same file system, so there is nothing to cross.
    if (stat(dir.path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    const std::string source = makeSource(dir);
    // The pid keeps names from parallel test processes apart.
    const std::string target = "/dev/shm/quorvix-move-" + std::to_string(getpid());
    MoveFile(source, target, ReplaceRule::Never);
    expectCopyOfSource(target);
    EXPECT_FALSE(std::filesystem::exists(source));
    std::filesystem::remove(target);
}

TEST(FileOperations, DeleteRespectsReadOnly)
{
    qvtest::TempDir dir;
    const std::string file = dir / "ro.txt";
    qvtest::writeFile(file, "x");
    chmod(file.c_str(), 0444);
    // Read-only blocks a delete unless the second argument forces it.
    EXPECT_EQ(errorOf([&] { DeleteFile(file); }), EACCES);
    EXPECT_TRUE(FileExists(file));
    DeleteFile(file, true);
    EXPECT_FALSE(FileExists(file));

    EXPECT_EQ(errorOf([&] { DeleteFile(file); }), ENOENT);
    // A folder is refused with EISDIR rather than removed.
    EXPECT_EQ(errorOf([&] { DeleteFile(dir.path()); }), EISDIR);

    std::filesystem::create_symlink(dir / "gone", dir / "link");
    // A dangling link is removed itself; its missing target is not looked up.
    DeleteFile(dir / "link");
    EXPECT_EQ(namesIn(dir.path()), Names{});
}

// Linux never reports a file in use when it is unlinked: the retry of the
// delete action is tested through this fault.
TEST(FileOperations, AFileInUseIsNotDeleted)
{
    qvtest::TempDir dir;
    const std::string file = dir / "busy.txt";
    qvtest::writeFile(file, "x");
    {
        // unlink fails with EBUSY while busy lives.
        ScopedFileFault busy(FileFault::Delete, EBUSY);
        EXPECT_EQ(errorOf([&] { DeleteFile(file); }), EBUSY);
        EXPECT_TRUE(FileExists(file));
        chmod(file.c_str(), 0444);
        EXPECT_EQ(errorOf([&] { DeleteFile(file); }), EACCES) << "read-only is refused before the attempt";
        chmod(file.c_str(), 0644);
    }
    // Once the fault is gone, the same delete succeeds.
    DeleteFile(file);
    EXPECT_FALSE(FileExists(file));
}

TEST(FileOperations, WriteFileBytesIsAtomicAndKeepsTheFile)
{
    qvtest::TempDir dir;
    const std::string file = dir / "data.bin";
    // Four bytes that include a NUL and 0xFF, so the content must be handled by length, not as a C
    // string.
    const std::string bytes("a\0b\xff", 4);
    WriteFileBytes(file, bytes);
    EXPECT_EQ(ReadFileBytes(file), bytes);

    chmod(file.c_str(), 0640);
    SetFileAttributes(file, faSysFile);
    {
        // A failing sync must leave the old content and no temporary file.
        ScopedFileFault fault(FileFault::Sync, EIO);
        EXPECT_EQ(errorOf([&] { WriteFileBytes(file, "new"); }), EIO);
    }
    EXPECT_EQ(ReadFileBytes(file), bytes) << "the old content survives a failed write";
    WriteFileBytes(file, "new");
    EXPECT_EQ(ReadFileBytes(file), "new");
    // Replacing the content keeps the file's mode and its stored system bit.
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(GetFileAttributes(file), faSysFile);

    std::filesystem::create_symlink(file, dir / "link");
    // Writing through a link changes the linked file's content and keeps the link itself.
    WriteFileBytes(dir / "link", "through");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFileBytes(file), "through");

    chmod(file.c_str(), 0444);
    // A read-only file is refused with EACCES.
    EXPECT_EQ(errorOf([&] { WriteFileBytes(file, "refused"); }), EACCES);
    EXPECT_EQ(errorOf([&] { WriteFileBytes(dir.path(), "x"); }), EISDIR);
    EXPECT_EQ(errorOf([&] { ReadFileBytes(dir / "missing"); }), ENOENT);
    EXPECT_EQ(namesIn(dir.path()), (Names{"data.bin", "link"}));
}

// New content for path read and written through an InPlaceRewrite, put in
// place under target.
void rewrite(const std::string &path, const std::string &target, const std::string &content)
{
    InPlaceRewrite file(path);
    const std::unique_ptr<FileReplacement> out = file.NewContent(target);
    out->Write(content + file.ReadAll());
    // PlaceRewrite gets the original path, not the target, so it can check that file before the
    // new content takes the target name.
    PlaceRewrite(*out, path);
}

TEST(FileOperations, AnInPlaceRewriteKeepsTheFile)
{
    qvtest::TempDir dir;
    const std::string file = dir / "data.bin";
    // More than the first guess of a read.
    const std::string bytes(3 * 65536 + 5, 'b');
    qvtest::writeFile(file, bytes);
    chmod(file.c_str(), 0640);
    SetFileAttributes(file, faSysFile);
    // The rewritten content goes in front of all three 64 KiB reads and the 5 bytes after them.
    rewrite(file, file, "new ");
    EXPECT_EQ(ReadFileBytes(file), "new " + bytes);
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(GetFileAttributes(file), faSysFile);

    // Under a new name, replacing a read-only file of that name.
    const std::string renamed = dir / "data.bin.qvx";
    qvtest::writeFile(renamed, "old");
    chmod(renamed.c_str(), 0444);
    // The renamed target replaces a 0444 file, and data.bin is gone afterwards.
    rewrite(file, renamed, "more ");
    EXPECT_EQ(ReadFileBytes(renamed), "more new " + bytes);
    // The mode comes from data.bin, not from the read-only file that was replaced.
    EXPECT_EQ(modeOf(renamed), 0640u);
    EXPECT_EQ(namesIn(dir.path()), (Names{"data.bin.qvx"}));
}

TEST(FileOperations, AnInPlaceRewriteNeverFollowsALink)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "outside", "abc");
    std::filesystem::create_symlink(dir / "outside", dir / "link");
    EXPECT_EQ(errorOf([&] { rewrite(dir / "link", dir / "link", "x"); }), SymbolicLinkError);
    EXPECT_EQ(SystemErrorText(SymbolicLinkError), "The file is a symbolic link");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFileBytes(dir / "outside"), "abc");

    // A link swapped in after the file was opened is another file: neither
    // it nor the file it points to is written.
    qvtest::writeFile(dir / "file", "def");
    // Opened while file is a regular file; the swap to a link happens only after this.
    InPlaceRewrite file(dir / "file");
    const std::unique_ptr<FileReplacement> out = file.NewContent(dir / "file");
    out->Write("new");
    std::filesystem::remove(dir / "file");
    std::filesystem::create_symlink(dir / "outside", dir / "file");
    EXPECT_EQ(errorOf([&] { PlaceRewrite(*out, dir / "file"); }), RewrittenChangedError);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "file"));
    EXPECT_EQ(ReadFileBytes(dir / "outside"), "abc");
}

// Another program's change between the read and the placing would be lost:
// the new content does not take the name, one at a time or in a batch, and
// the file stays as the change left it.
TEST(FileOperations, ARewriteOfAFileThatChangedMeanwhileIsRefused)
{
    struct Change {
        const char *what;
        std::function<void(const std::string &file)> make;
        const char *left; // the file's content afterwards, or nothing when gone
    };
    // touched keeps content and size but moves the modification time, so the check must look at
    // the time as well.
    const Change changes[] = {
        {"appended to", [](const std::string &f) { std::ofstream(f, std::ios::app) << " and more"; }, "old and more"},
        {"rewritten at its size", [](const std::string &f) { WriteFileBytes(f, "new"); }, "new"},
        {"touched",
         [](const std::string &f) {
             // UTIME_OMIT leaves the access time; the modification time becomes 1000 seconds.
             const timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
             utimensat(AT_FDCWD, f.c_str(), times, 0);
         },
         "old"},
        {"removed", [](const std::string &f) { unlink(f.c_str()); }, nullptr},
    };
    for (const Change &change : changes)
        for (const bool renamed : {false, true})
            for (const bool batched : {false, true}) {
                SCOPED_TRACE(std::string(change.what) + (renamed ? ", new name" : "") + (batched ? ", batched" : ""));
                qvtest::TempDir dir;
                const std::string file = dir / "data.txt";
                const std::string target = renamed ? file + ".qvx" : file;
                qvtest::writeFile(file, "old");
                InPlaceRewrite rewrite(file);
                std::unique_ptr<FileReplacement> out = rewrite.NewContent(target);
                out->Write("NEW" + rewrite.ReadAll());
                change.make(file);
                int error = 0;
                if (batched) {
                    ReplacementBatch batch;
                    // RewriteRule pairs the target with the original file, and the callback
                    // receives the error instead of a throw.
                    batch.Add(std::move(out), RewriteRule(target, file), [&](int e) { error = e; });
                    batch.Flush();
                } else {
                    error = errorOf([&] { PlaceRewrite(*out, file); });
                    // Dropping the unplaced content before the listing shows that its temporary
                    // file is gone.
                    out.reset();
                }
                EXPECT_EQ(error, RewrittenChangedError);
                // Either data.txt or nothing: no .qvx target and no temporary file.
                EXPECT_EQ(namesIn(dir.path()), change.left ? Names{"data.txt"} : Names{});
                if (change.left) {
                    EXPECT_EQ(ReadFileBytes(file), change.left);
                }
            }
    EXPECT_EQ(SystemErrorText(RewrittenChangedError), "The file changed while it was rewritten");
}

TEST(FileOperations, AFailedRewriteLeavesTheFileAsItWas)
{
    qvtest::TempDir dir;
    const std::string file = dir / "data.txt";
    qvtest::writeFile(file, std::string(5000, 'a'));
    {
        // A rewrite dropped without placing leaves the file as it was.
        InPlaceRewrite unfinished(file);
        unfinished.NewContent(file)->Write("b");
    }
    {
        ScopedFileFault fault(FileFault::Sync, EIO);
        // A sync failure under the same name and under a new name leaves the 5000 bytes intact.
        EXPECT_EQ(errorOf([&] { rewrite(file, file, "b"); }), EIO);
        EXPECT_EQ(errorOf([&] { rewrite(file, dir / "renamed", "b"); }), EIO);
    }
    EXPECT_EQ(ReadFileBytes(file), std::string(5000, 'a'));

    chmod(file.c_str(), 0444);
    // Opening a read-only file for rewrite fails at once with EACCES.
    EXPECT_EQ(errorOf([&] { InPlaceRewrite{file}; }), EACCES);
    EXPECT_EQ(errorOf([&] { InPlaceRewrite{dir / "missing"}; }), ENOENT);
    EXPECT_EQ(errorOf([&] { InPlaceRewrite{dir.path()}; }), EISDIR);
    EXPECT_EQ(namesIn(dir.path()), (Names{"data.txt"}));
}

TEST(FileOperations, FoldersAndErrorText)
{
    qvtest::TempDir dir;
    CreateDirectories(dir / "a/b/c");
    // Creating a tree that already exists is not an error.
    CreateDirectories(dir / "a/b/c");
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    qvtest::writeFile(dir / "file", "");
    // Only a nonzero code is required for a path through a regular file.
    EXPECT_NE(errorOf([&] { CreateDirectories(dir / "file/sub"); }), 0);
    // RemoveDirectory removes only an empty folder, not a tree.
    EXPECT_EQ(errorOf([&] { RemoveDirectory(dir / "a"); }), ENOTEMPTY);
    RemoveDirectory(dir / "a/b/c");
    EXPECT_FALSE(DirectoryExists(dir / "a/b/c"));

    const FileError error(ENOENT, "Cannot open file", "/x/y");
    // The message is the action, the quoted path, then SystemText for the code.
    EXPECT_STREQ(error.what(), "Cannot open file \"/x/y\": No such file or directory");
    EXPECT_EQ(error.SystemText(), "No such file or directory");
}

} // namespace
