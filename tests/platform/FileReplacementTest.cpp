/*
 * Checks that FileReplacement keeps newly written content out of sight until a commit, and that
 * the commit obeys the given ReplaceRule. Each case uses a fresh temporary directory. It drives a
 * FileReplacement through Write and a commit, then inspects both the target's content and the
 * directory's names, so a leftover temporary file would show up as an extra name.
 */
#include "platform/DirListing.h"
#include "platform/FileError.h"
#include "platform/FileReplacement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

using namespace qv;
using Names = std::vector<std::string>;

// Collects entry names in the order ListDirectory returns them, and the vector comparisons below
// depend on that order.
Names namesIn(const std::filesystem::path &dir)
{
    Names names;
    for (const DirEntry &e : ListDirectory(dir, ListNames))
        names.push_back(e.Name);
    return names;
}

// A target that turns up while the new content is being written, after the
// caller found the name free: the commit must still obey the rule.
TEST(FileReplacement, ATargetThatTurnsUpBeforeTheCommitIsReplacedOnlyUnderTheRule)
{
    struct Case {
        const char *what;
        ReplaceRule rule;
        mode_t targetMode;
        // This is the expected errno from the commit; when it is nonzero, the "meanwhile" content
        // must survive untouched.
        int error; // 0: replaced
    } cases[] = {
        {"never", ReplaceRule::Never, 0644, EEXIST},
        {"unless read-only, read-only", ReplaceRule::UnlessReadOnly, 0444, EACCES},
        {"unless read-only, writable", ReplaceRule::UnlessReadOnly, 0644, 0},
        {"always, read-only", ReplaceRule::Always, 0444, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir dir;
        const std::string target = dir / "target.txt";
        FileReplacement out(target);
        out.Write("new");
        // The target appears only after Write, so the commit meets a name that was free when
        // writing began.
        qvtest::writeFile(target, "meanwhile");
        chmod(target.c_str(), c.targetMode);
        int error = 0;
        try {
            out.CommitNew(c.rule);
        } catch (const FileError &e) {
            error = e.Code();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(qvtest::readFile(target), c.error ? "meanwhile" : "new");
        EXPECT_EQ(namesIn(dir.path()), Names{"target.txt"}) << "no temporary file is left";
    }
}

TEST(FileReplacement, ANewTargetAppearsWholeOrNotAtAll)
{
    for (const ReplaceRule rule : {ReplaceRule::Never, ReplaceRule::UnlessReadOnly, ReplaceRule::Always}) {
        qvtest::TempDir dir;
        const std::string target = dir / "new.txt";
        {
            FileReplacement out(target);
            out.Write("half");
            EXPECT_EQ(namesIn(dir.path()), Names{}) << "nothing shows before the commit";
        }
        EXPECT_EQ(namesIn(dir.path()), Names{}) << "an abandoned write leaves nothing";
        // The scope above ended without a commit, and this second writer starts in a directory
        // that must still be empty.
        FileReplacement out(target);
        out.Write("whole");
        out.CommitNew(rule);
        EXPECT_EQ(qvtest::readFile(target), "whole");
        // Commit as well as CommitNew must create a missing target under every rule.
        FileReplacement plain(dir / "plain.txt");
        plain.Write("whole");
        plain.Commit(rule);
        EXPECT_EQ(namesIn(dir.path()), (Names{"new.txt", "plain.txt"}));
    }
}

} // namespace
