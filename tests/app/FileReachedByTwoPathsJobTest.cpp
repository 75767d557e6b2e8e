// Jobs that reach one file by two paths (another spelling of its folder, a
// symbolic link to the folder, a bind mount), run as cron runs them: the file
// is one file, moved, copied and rewritten once and never lost.
#include "QuorvixRunner.h"

#include "items/actions/CryptAction.h"
#include "support/BindMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

using qv::TStringList;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string JobA = "TWOPATHSJOBAAAAA";

class FileReachedByTwoPathsJob : public ::testing::Test {
protected:
    FileReachedByTwoPathsJob()
    {
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "bind");
        fs::create_directory_symlink(dir / "in", dir / "link");
    }

    qvtest::TempDir dir;
    const std::string in = (dir / "in").string();
};

size_t linesStartingWith(const Lines &lines, const std::string &start)
{
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string &line) { return line.starts_with(start); }));
}

// A move whose destination is the file's own folder by another path: through
// a bind mount the rename crosses file systems, and the copy it makes instead
// is the source itself.
TEST_F(FileReachedByTwoPathsJob, AMoveOrCopyOntoItselfKeepsTheFile)
{
    const qvtest::BindMount bind(in, (dir / "bind").string());
    const struct {
        const char *path;
        const char *type; // "0" copy, "1" move
        const char *overwrite;
        bool needsMount;
    } cases[] = {
        {"bind", "1", "1", true},  {"bind", "1", "0", true}, {"bind", "0", "1", true},
        {"link", "1", "0", false}, {"link", "0", "0", false},
    };
    for (const auto &c : cases) {
        const std::string target = (dir / c.path).string() + "/";
        SCOPED_TRACE(std::string(c.type) + " to " + target + " overwrite " + c.overwrite);
        if (c.needsMount && !bind.Mounted()) {
            std::cout << "[ SKIPPED  ] " << bind.Error() << '\n';
            continue;
        }
        qvtest::writeFile(dir / "in/a.txt", "a");
        qvtest::storeJob(JobA, {"Name=Onto itself", "ClearLog=1"}, {TStringList{"Type=1", "Path=" + in}},
                         {TStringList{std::string("Type=") + c.type, "Path=" + target,
                                      std::string("Overwrite=") + c.overwrite}});
        qvtest::runJob(JobA);
        const std::string done = std::string(c.type) == "1" ? "Moved " + in + "/a.txt to " + target
                                                            : "Copied " + in + "/a.txt to " + target + "a.txt";
        EXPECT_TRUE(qvtest::logHasLine(JobA, done));
        EXPECT_EQ(qvtest::readFile(dir / "in/a.txt"), "a");
        EXPECT_EQ(qvtest::namesIn(dir / "in"), Lines{"a.txt"});
    }
}

// Sources reach one folder by several paths: each file is listed, and so
// rewritten, once. A hard link is another name of the file, processed as a
// file of its own.
TEST_F(FileReachedByTwoPathsJob, EachFileIsListedAndRewrittenOnce)
{
    const qvtest::BindMount bind(in, (dir / "bind").string());
    std::vector<TStringList> sources{TStringList{"Type=1", "Path=" + in},
                                     TStringList{"Type=1", "Path=" + dir.path().string() + "//in"},
                                     TStringList{"Type=1", "Path=" + (dir / "link").string()}};
    if (bind.Mounted())
        sources.push_back(TStringList{"Type=1", "Path=" + (dir / "bind").string()});
    else
        std::cout << "[ SKIPPED  ] the bind-mounted source: " << bind.Error() << '\n';
    qvtest::writeFile(dir / "in/a.txt", "old text");
    ASSERT_EQ(link((dir / "in/a.txt").c_str(), (dir / "in/hard.txt").c_str()), 0);
    std::string big(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 1024);
    qvtest::writeFile(dir / "in/big.bin", big);
    qvtest::storeJob(JobA, {"Name=Two paths"}, sources,
                     {TStringList{"Type=9", "Path=old", "PathReplace=new", "PathMatchType=1",
                                  "FilterFilenameEnabled=1", "FilterFilename=*.txt"},
                      TStringList{"Type=12", "Password=pw", "AutoExtension=0"}});
    qvtest::runJob(JobA);

    const Lines log = logLines(JobA);
    EXPECT_EQ(linesStartingWith(log, "Done 1 replacements in "), 2u) << "a.txt and hard.txt";
    EXPECT_EQ(linesStartingWith(log, "Encrypted "), 3u);
    for (const char *name : {"a.txt", "hard.txt", "big.bin"})
        EXPECT_TRUE(qvtest::logHasLine(JobA, "Encrypted " + in + "/" + name)) << name;
    const auto plain = [&](const std::string &name) {
        std::string bytes = qvtest::readFile(dir / "in" / name);
        for (size_t at = 0; at < bytes.size(); at += qv::CryptBlockSize)
            qv::CipherFileBlock(bytes.data() + at, std::min(qv::CryptBlockSize, bytes.size() - at), "pw", false);
        return bytes;
    };
    EXPECT_EQ(plain("a.txt"), "new text");
    EXPECT_EQ(plain("hard.txt"), "new text");
    EXPECT_TRUE(plain("big.bin") == big) << "decrypted once, the large file is what it was";
}

} // namespace
