#include "items/sources/FtpSource.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/FtpAccountRecord.h"
#include "support/NetServerFtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

using namespace qv;
using namespace itemtest;
using qvtest::FtpServer;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

const std::string AccountKey = "FTPSOURCEACCOUNT";
const std::string AccountName = "Test ftp";

// One FTP source of a job, or its test run, with what it reported.
struct SourceRun {
    RecordingView view;
    FakeJob job;
    TFtpSourceThread worker{&job};
    TFileList list;
    std::string error; // the job's major error; empty when the run ended normally

    // "relative folder/name [subfolder]" of every record, sorted: the server
    // lists a folder in no particular order.
    Lines records(const fs::path &local) const
    {
        Lines result = listed(worker.FileList ? *worker.FileList : list);
        for (std::string &line : result)
            line = line.substr(local.string().size() + 1);
        std::sort(result.begin(), result.end());
        return result;
    }
    bool logged(const std::string &line) const
    {
        const Lines texts = view.lineTexts();
        return std::find(texts.begin(), texts.end(), line) != texts.end();
    }
    bool loggedStarting(const std::string &start) const
    {
        const Lines texts = view.lineTexts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string &line) { return line.starts_with(start); });
    }
};

class FtpSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVTEST_START_SERVER(server.start());
        home = server.root() / "home/bob";
        qvtest::storeFtpAccount(AccountKey, AccountName, server, true);
    }

    // The source over the account with values (which win over the defaults),
    // run as a job's item, or as an editor's test run when standalone;
    // configure sets what no stored value holds (timeouts, limits).
    std::unique_ptr<SourceRun> run(const TStringList &values, bool standalone = false,
                                   const std::function<void(TFtpSourceThread &)> &configure = {})
    {
        auto r = std::make_unique<SourceRun>();
        attach(r->worker, r->view, standalone);
        TStringList all = values;
        all.AddStrings({"Type=3", "Account=" + AccountKey, "DownloadFolder=" + local.string()});
        r->worker.LoadFromValues(all, {});
        if (configure)
            configure(r->worker);
        if (!standalone)
            r->worker.FileList = &r->list;
        try {
            r->worker.Execute();
        } catch (const Exception &e) {
            r->error = e.what();
        }
        return r;
    }

    FtpServer server;
    // The login folder as a local path (the server's folder exists once it runs).
    fs::path home;
    qvtest::TempDir dir;
    const fs::path local = dir / "Down";
};

struct FolderCase {
    const char *include, *keep, *root; // "" leaves the value out
    Tree files;
    Lines records;
};

class FtpSourceModes : public FtpSourceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpSourceModes, DownloadsTheTreeAsTheFolderOptionsSay)
{
    qvtest::storeFtpAccount(AccountKey, AccountName, server, GetParam());
    qvtest::writeFile(home / "start/a.txt", "top-a");
    qvtest::writeFile(home / "start/sub/a.txt", "sub-a");
    qvtest::writeFile(home / "start/sub/b.txt", "b");
    qvtest::writeFile(home / "start/sub/deep/c.txt", "c");
    const Tree kept{{"start/a.txt", "top-a"}, {"start/sub/a.txt", "sub-a"}, {"start/sub/b.txt", "b"},
                    {"start/sub/deep/c.txt", "c"}};
    const Lines keptRecords{"start/a.txt [start]", "start/sub/a.txt [start/sub]", "start/sub/b.txt [start/sub]",
                            "start/sub/deep/c.txt [start/sub/deep]"};
    const FolderCase cases[] = {
        {"1", "1", "1", kept, keptRecords},
        {"1", "1", "", kept, keptRecords}, // a missing KeepRootFolder counts as on
        {"1", "1", "0",
         {{"a.txt", "top-a"}, {"sub/a.txt", "sub-a"}, {"sub/b.txt", "b"}, {"sub/deep/c.txt", "c"}},
         {"a.txt []", "sub/a.txt [sub]", "sub/b.txt [sub]", "sub/deep/c.txt [sub/deep]"}},
        // Flat: the later a.txt wins, and the list holds it once.
        {"1", "0", "1", {{"a.txt", "sub-a"}, {"b.txt", "b"}, {"c.txt", "c"}}, {"a.txt []", "b.txt []", "c.txt []"}},
        {"0", "1", "1", {{"start/a.txt", "top-a"}}, {"start/a.txt [start]"}},
        {"0", "0", "0", {{"a.txt", "top-a"}}, {"a.txt []"}},
    };
    for (const FolderCase &c : cases) {
        const std::string what = std::string("include ") + c.include + " keep " + c.keep + " root '" + c.root + "'";
        fs::remove_all(local);
        TStringList values{"Path=start", std::string("IncludeSubfolders=") + c.include,
                           std::string("KeepFolderStructure=") + c.keep};
        if (*c.root)
            values.Add(std::string("KeepRootFolder=") + c.root);
        const auto r = run(values);
        EXPECT_EQ(r->error, "") << what;
        EXPECT_EQ(qvtest::fileTree(local), c.files) << what;
        EXPECT_EQ(r->records(local), c.records) << what;
        EXPECT_FALSE(r->job.minorError) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Transfer, FtpSourceModes, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });

TEST_F(FtpSourceTest, LogsConnectionFoldersAndFiles)
{
    qvtest::writeFile(home / "start/a.txt", "a");
    qvtest::writeFile(home / "start/sub/n.log", "n");
    qvtest::writeFile(home / "start/sub/skip/x.txt", "x");
    const auto r = run({"Path=start", "IncludeSubfolders=1", "KeepFolderStructure=0", "ExcludeFoldersEnabled=1",
                        "ExcludeFolders=*/skip", "FilterFilenameEnabled=1", "FilterFilename=*.txt"});
    EXPECT_EQ(r->view.lineTexts(), (Lines{
                                       "Connected to ftp " + AccountName,
                                       "Scanning /home/bob/start",
                                       "Using " + local.string() + "/a.txt",
                                       "Scanning /home/bob/start/sub",
                                       "Dismissed " + local.string() + "/n.log",
                                       "Excluding /home/bob/start/sub/skip",
                                       "Disconnected from ftp " + AccountName,
                                   }));
    EXPECT_EQ(r->worker.FileCount, 2) << r->error;
}

TEST_F(FtpSourceTest, ExcludeMasksMatchTheAbsoluteRemotePath)
{
    qvtest::writeFile(home / "start/a.txt", "a");
    qvtest::writeFile(home / "start/Skip/x.txt", "x");
    struct Case {
        const char *masks;
        bool regex, caseSensitive;
        Tree files;
    };
    const Tree all{{"a.txt", "a"}, {"x.txt", "x"}};
    const Tree startOnly{{"a.txt", "a"}};
    const Case cases[] = {
        {"*/skip", false, false, startOnly},
        {"*/skip", false, true, all},
        {"/home/bob/start/Skip", false, true, startOnly},
        {"skip$", true, false, startOnly},
        {"^Skip$", true, false, all}, // the whole path is tested, not the name
        {"*/start", false, false, {}}, // the start folder itself: nothing at all
        // A memo's last line break adds no empty line, which as an
        // expression would exclude every folder.
        {"nothing\r\n", true, false, all},
        {"nothing\r\n\r\nelse", true, false, {}},
    };
    for (const Case &c : cases) {
        fs::remove_all(local);
        const auto r = run({"Path=start", "IncludeSubfolders=1", "KeepFolderStructure=0", "ExcludeFoldersEnabled=1",
                            std::string("ExcludeFolders=") + c.masks,
                            std::string("ExcludeFoldersRegex=") + (c.regex ? "1" : "0"),
                            std::string("ExcludeFoldersCaseSensitive=") + (c.caseSensitive ? "1" : "0")});
        EXPECT_EQ(r->error, "") << c.masks;
        EXPECT_EQ(qvtest::fileTree(local), c.files) << c.masks;
    }
}

TEST_F(FtpSourceTest, StartsAtTheServerRoot)
{
    qvtest::writeFile(server.root() / "r.txt", "root");
    const auto r = run({"Path=/", "IncludeSubfolders=0", "KeepFolderStructure=1", "KeepRootFolder=1"});
    EXPECT_TRUE(r->logged("Scanning ")) << testing::PrintToString(r->view.lineTexts());
    // The root has no name to keep: its files land in the download folder itself.
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"r.txt", "root"}}));
}

TEST_F(FtpSourceTest, TheRemoteDateIsTheFilesDate)
{
    const std::time_t early2020 = 1577880000; // 2020-01-01 12:00:00 UTC
    qvtest::writeFile(home / "d/old.txt", "old");
    qvtest::writeFile(home / "d/new.txt", "new");
    const timeval times[2] = {{early2020, 0}, {early2020, 0}};
    ASSERT_EQ(::utimes((home / "d/old.txt").c_str(), times), 0);
    // Up to the end of 1 January 2021 (day 44197).
    const auto r = run({"Path=d", "FilterFileDateToEnabled=1", "FilterFileDateToType=1",
                        "FilterFileDateToDay=44197"});
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"old.txt", "old"}}));
    struct stat st {};
    ASSERT_EQ(::stat((local / "old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, early2020);
    EXPECT_TRUE(r->logged("Dismissed " + local.string() + "/new.txt"));
}

TEST_F(FtpSourceTest, DeletesOnTheServerOnlyWhatIsWholeHere)
{
    qvtest::writeFile(home / "del/a.txt", "abc");
    qvtest::writeFile(home / "del/skip.log", "log");
    qvtest::writeFile(home / "del/lie/b.txt", "abc");
    // The listing says 999 bytes: the file changed after it was listed.
    qvtest::writeFile(home / "del/lie/.mlsd", "type=file;size=999;modify=20240131120000; b.txt\r\n");
    const auto r = run({"Path=del", "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=0",
                        "DeleteSource=1", "FilterFilenameEnabled=1", "FilterFilename=*.txt"});
    EXPECT_EQ(r->error, "");
    EXPECT_FALSE(fs::exists(home / "del/a.txt"));
    EXPECT_TRUE(fs::exists(home / "del/skip.log"));
    EXPECT_TRUE(fs::exists(home / "del/lie/b.txt"));
    // Not the size listed: that download failed, and left nothing here.
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"a.txt", "abc"}}));
    const Lines lines = r->view.lineTexts();
    const auto using_ = std::find(lines.begin(), lines.end(), "Using " + local.string() + "/a.txt");
    ASSERT_NE(using_, lines.end());
    EXPECT_EQ(*(using_ + 1), "Deleted /home/bob/del/a.txt");
    EXPECT_TRUE(r->logged("Failed to download /home/bob/del/lie/b.txt The server " + server.address() +
                          " sent 3 bytes of b.txt, not 999."))
        << testing::PrintToString(lines);
    EXPECT_TRUE(r->job.minorError);
}

// The server's copy goes only once the local one is on disk: a new download
// is not flushed by itself, and a crash after the delete would cost the only
// copy.
TEST_F(FtpSourceTest, DeletesOnTheServerOnlyWhatIsOnDiskHere)
{
    qvtest::writeFile(home / "a.txt", "abc");
    const ScopedFileFault flushFails(FileFault::Sync, EIO);
    const auto r = run({"DeleteSource=1"});
    EXPECT_EQ(r->error, "");
    EXPECT_EQ(qvtest::readFile(home / "a.txt"), "abc");
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"a.txt", "abc"}}));
    EXPECT_TRUE(r->loggedStarting("Not deleted /home/bob/a.txt: ")) << testing::PrintToString(r->view.lineTexts());
    EXPECT_TRUE(r->job.minorError);
}

// A download that cannot be written or flushed whole keeps the local file it
// would replace, leaves no temporary file and keeps the server's copy; a
// full local disk ends the run, as the next files would fail too.
TEST_F(FtpSourceTest, ADownloadThatCannotBeWrittenWholeKeepsTheOldFileAndTheServersCopy)
{
    qvtest::writeFile(home / "a.txt", "abc");
    for (const auto &f : ContentFaults) {
        SCOPED_TRACE(SystemErrorText(f.error));
        qvtest::writeFile(local / "a.txt", "old");
        const ScopedFileFault fault(f.fault, f.error);
        const auto r = run({"DeleteSource=1"});
        EXPECT_EQ(r->error, FileErrorText(f.error, "Cannot write", (local / "a.txt").string()));
        EXPECT_EQ(qvtest::fileTree(local), (Tree{{"a.txt", "old"}}));
        EXPECT_EQ(qvtest::readFile(home / "a.txt"), "abc");
    }
}

TEST_F(FtpSourceTest, AFileTheServerRefusesIsAnErrorOfItsOwn)
{
    qvtest::writeFile(home / "x/ok.txt", "ok");
    qvtest::writeFile(home / "x/.mlsd", "type=file;size=1; ghost.txt\r\ntype=file;size=2; ok.txt\r\n");
    qvtest::writeFile(local / "ghost.txt", "old");
    qvtest::writeFile(local / "ok.txt", "read-only and replaced");
    fs::permissions(local / "ok.txt", fs::perms::owner_read);
    const auto r = run({"Path=x"});
    EXPECT_EQ(r->error, "");
    EXPECT_TRUE(r->job.minorError);
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"ghost.txt", "old"}, {"ok.txt", "ok"}}));
    EXPECT_EQ(r->records(local), (Lines{"ok.txt []"}));
    EXPECT_TRUE(r->loggedStarting("Failed to download /home/bob/x/ghost.txt 550"))
        << testing::PrintToString(r->view.lineTexts());
}

// Each folder of a walk is entered with one CWD of its whole path, however
// deep: on a real link every level is a round trip, and a walk of deep
// folders took one per level for every folder. A server that takes one level
// at a time gets them so, after refusing the whole path once.
TEST_F(FtpSourceTest, EntersEachFolderWithOneCwdWhereTheServerTakesIt)
{
    Tree tree;
    std::string folder = "start";
    for (int level = 1; level <= 8; ++level) {
        if (level > 1)
            folder += "/l" + std::to_string(level);
        tree[folder + "/f" + std::to_string(level) + ".txt"] = "x";
    }
    // "CWD /home/bob/start", not "CWD /" or "CWD start".
    const auto wholePaths = [](const std::vector<std::string> &cwds) {
        return std::count_if(cwds.begin(), cwds.end(),
                             [](const std::string &cwd) { return cwd.find('/', 5) != std::string::npos; });
    };
    for (const bool levelByLevel : {false, true}) {
        FtpServer ftp;
        QVTEST_START_SERVER(ftp.start({.cwdLevelByLevel = levelByLevel}));
        qvtest::storeFtpAccount(AccountKey, AccountName, ftp, true);
        for (const auto &[name, content] : tree)
            qvtest::writeFile(ftp.root() / "home/bob" / name, content);
        fs::remove_all(local);
        const auto r = run({"Path=start", "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=1"});
        EXPECT_EQ(r->error, "") << levelByLevel;
        EXPECT_EQ(qvtest::fileTree(local), tree) << levelByLevel;
        const std::vector<std::string> cwds = ftp.commands("CWD");
        if (levelByLevel)
            EXPECT_EQ(wholePaths(cwds), 1) << testing::PrintToString(cwds);
        else
            EXPECT_EQ(cwds.size(), 8u) << testing::PrintToString(cwds);
    }
}

TEST_F(FtpSourceTest, ALinkBackIntoTheWalkEndsThere)
{
    for (const bool mlsd : {true, false}) {
        FtpServer linked;
        QVTEST_START_SERVER(linked.start({mlsd}, "", FtpServer::MidTransfer::Die));
        qvtest::storeFtpAccount(AccountKey, AccountName, linked, true);
        const fs::path walk = linked.root() / "home/bob/walk";
        qvtest::writeFile(walk / "a.txt", "a");
        fs::create_directory_symlink(".", walk / "up");
        fs::remove_all(local);
        const auto r = run({"Path=walk", "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=0"});
        EXPECT_EQ(r->error, "");
        EXPECT_TRUE(r->job.minorError);
        if (mlsd) {
            // MLSD shows the link as the folder it leads to, with that
            // folder's unique fact: it is entered once at the most (the
            // server does not tell the start folder's own fact).
            EXPECT_TRUE(r->loggedStarting("Not entered /home/bob/walk/up"))
                << testing::PrintToString(r->view.lineTexts());
            EXPECT_LE(qvtest::fileTree(local).size(), 2u);
        } else {
            // LIST shows a link, fetched like a file and refused by the server.
            EXPECT_TRUE(r->loggedStarting("Failed to download /home/bob/walk/up 550"))
                << testing::PrintToString(r->view.lineTexts());
            EXPECT_EQ(qvtest::fileTree(local), (Tree{{"a.txt", "a"}}));
        }
    }
}

TEST_F(FtpSourceTest, RefusesNamesThatCouldWriteElsewhere)
{
    struct Name {
        std::string name;
        bool used;
    };
    const Name names[] = {
        {"ok.txt", true},     {"...", true},       {" lead", true},      {"back\\slash", true},
        {".", false},         {"..", false},       {"../evil", false},   {"a/b", false},
        {"tab\tname", false}, {"esc\x1bname", false}, {"del\x7fname", false},
    };
    std::string listing;
    for (const Name &n : names) {
        listing += "type=file;size=1; " + n.name + "\r\n";
        if (n.used)
            qvtest::writeFile(home / "in" / n.name, "1");
        else
            listing += "type=dir; " + n.name + "\r\n"; // never entered either
    }
    qvtest::writeFile(home / "in/.mlsd", listing);
    const auto r = run({"Path=in", "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=0"});
    EXPECT_EQ(r->error, "");
    EXPECT_TRUE(r->job.minorError);
    Tree expected;
    for (const Name &n : names)
        if (n.used)
            expected[n.name] = "1";
    EXPECT_EQ(qvtest::fileTree(dir.path()), [&] {
        Tree inDown;
        for (const auto &[name, content] : expected)
            inDown["Down/" + name] = content;
        return inDown;
    }());
    // Each refused name has its error line (control characters shown escaped).
    const Lines lines = r->view.lineTexts();
    for (const Name &n : names) {
        if (n.used)
            continue;
        const std::string start = n.name.substr(0, 3);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.starts_with("Refused remote entry ") && line.find(start) != std::string::npos;
        })) << n.name;
    }
}

TEST_F(FtpSourceTest, AServerGoneMidTransferLeavesBothCopies)
{
    FtpServer dying;
    QVTEST_START_SERVER(dying.start({}, "big.bin", FtpServer::MidTransfer::Die));
    qvtest::storeFtpAccount(AccountKey, AccountName, dying, true);
    const std::string big(1 << 20, 'n');
    qvtest::writeFile(dying.root() / "home/bob/big.bin", big);
    qvtest::writeFile(local / "big.bin", "old");
    const auto r = run({"DeleteSource=1"});
    EXPECT_NE(r->error, "");
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"big.bin", "old"}})); // no partial or temporary file either
    EXPECT_EQ(qvtest::readFile(dying.root() / "home/bob/big.bin"), big);
    EXPECT_TRUE(listed(r->list).empty());
}

// A transfer that ends early with the server's "226" is no whole file: the
// size the listing gave, or the one the RETR reply announced, tells.
TEST_F(FtpSourceTest, AFileCutShortFailsAloneAndCostsNeitherCopy)
{
    const std::string content(1000, 'f');
    struct Case {
        const char *what;
        bool mlsd;
        std::string mlsdListing; // in place of the server's own
        std::string remoteName;  // downloaded: f.bin itself or a link to it
        bool whole;
    };
    const Case cases[] = {
        {"MLSD", true, "", "f.bin", false},
        {"LIST", false, "", "f.bin", false},
        {"MLSD without a size: the announced one", true, "type=file;modify=20240131120000; f.bin\r\n", "f.bin",
         false},
        // LIST gives a link's own size: only the announcement counts.
        {"LIST, a link to a whole file", false, "", "link.bin", true},
    };
    for (const Case &c : cases) {
        FtpServer cutting;
        QVTEST_START_SERVER(cutting.start({c.mlsd}, "f.bin", FtpServer::MidTransfer::End));
        qvtest::storeFtpAccount(AccountKey, AccountName, cutting, true);
        const fs::path remote = cutting.root() / "home/bob/cut";
        qvtest::writeFile(remote / "f.bin", content);
        if (!c.mlsdListing.empty())
            qvtest::writeFile(remote / ".mlsd", c.mlsdListing);
        fs::create_symlink("f.bin", remote / "link.bin");
        fs::remove_all(local);
        qvtest::writeFile(local / c.remoteName, "old");

        const auto r = run({"Path=cut", "DeleteSource=1", "FilterFilenameEnabled=1",
                            std::string("FilterFilename=") + c.remoteName});
        EXPECT_EQ(r->error, "") << c.what;
        EXPECT_TRUE(fs::exists(remote / "f.bin")) << c.what;
        if (c.whole) {
            EXPECT_EQ(qvtest::readFile(local / c.remoteName), content) << c.what;
            EXPECT_EQ(r->records(local), (Lines{c.remoteName + " []"})) << c.what;
            continue;
        }
        EXPECT_EQ(qvtest::fileTree(local), (Tree{{"f.bin", "old"}})) << c.what;
        EXPECT_TRUE(r->records(local).empty()) << c.what;
        EXPECT_TRUE(r->job.minorError) << c.what;
        EXPECT_TRUE(r->logged("Failed to download /home/bob/cut/f.bin The server " + cutting.address() +
                              " sent 500 bytes of f.bin, not 1000."))
            << c.what << testing::PrintToString(r->view.lineTexts());
    }
}

// A server that sends a few bytes now and then never lets a transfer stall,
// yet must not hold a scheduled run for ever: it gets the mail sessions' rule.
TEST_F(FtpSourceTest, ADrippingDownloadEndsTheRunAndKeepsTheOldFile)
{
    FtpServer dripping;
    QVTEST_START_SERVER(dripping.start({}, "big.bin", FtpServer::MidTransfer::Drip));
    qvtest::storeFtpAccount(AccountKey, AccountName, dripping, true);
    qvtest::writeFile(dripping.root() / "home/bob/big.bin", std::string(2000, 'd'));
    qvtest::writeFile(local / "big.bin", "old");
    const auto started = std::chrono::steady_clock::now();
    const auto r = run({"DeleteSource=1"}, false, [](TFtpSourceThread &worker) {
        worker.Timeouts.Response = worker.Timeouts.LowSpeed = std::chrono::milliseconds(400);
    });
    EXPECT_EQ(r->error, "The server " + dripping.address() + " stopped sending.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"big.bin", "old"}}));
    EXPECT_TRUE(fs::exists(dripping.root() / "home/bob/big.bin"));
    EXPECT_EQ(r->view.lineTexts().back(), "Disconnected from ftp " + AccountName);
}

// A LIST server shows no unique fact of a folder: two links back in each
// folder double the folders at each level down to the depth limit, unless
// the walk stops after so many listings.
TEST_F(FtpSourceTest, AWalkThroughFolderLinksOnAListServerStopsAtItsFolderLimit)
{
    FtpServer listOnly;
    QVTEST_START_SERVER(listOnly.start({false}));
    qvtest::storeFtpAccount(AccountKey, AccountName, listOnly, true);
    const fs::path loop = listOnly.root() / "home/bob/loop";
    qvtest::writeFile(loop / "a.txt", "a");
    fs::create_directory_symlink(".", loop / "x");
    fs::create_directory_symlink(".", loop / "y");
    // As servers that show a link by what it leads to list them.
    qvtest::writeFile(loop / ".list", "-rw-r--r-- 1 bob staff 1 Jan 31  2024 a.txt\r\n"
                                      "drwxr-xr-x 2 bob staff 4096 Jan 31  2024 x\r\n"
                                      "drwxr-xr-x 2 bob staff 4096 Jan 31  2024 y\r\n");
    const auto r = run({"Path=loop", "IncludeSubfolders=1", "KeepFolderStructure=0"}, false,
                       [](TFtpSourceThread &worker) { worker.MaxFolders = 20; });
    EXPECT_TRUE(r->error.starts_with("Not listed /home/bob/loop/x/x/x/")) << r->error;
    EXPECT_TRUE(r->error.ends_with(": the walk has listed 20 folders, the most it lists.")) << r->error;
    const Lines lines = r->view.lineTexts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &line) { return line.starts_with("Scanning "); }),
              20);
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"a.txt", "a"}}));
}

TEST_F(FtpSourceTest, AnAbortEndsAStalledDownloadAndItsConnection)
{
    FtpServer stalling;
    QVTEST_START_SERVER(stalling.start({}, "big.bin", FtpServer::MidTransfer::Stall));
    qvtest::storeFtpAccount(AccountKey, AccountName, stalling, true);
    qvtest::writeFile(stalling.root() / "home/bob/big.bin", std::string(1 << 20, 'n'));
    qvtest::writeFile(local / "big.bin", "old");
    SourceRun r;
    attach(r.worker, r.view, false);
    r.worker.LoadFromValues({"Type=3", "Account=" + AccountKey, "DownloadFolder=" + local.string()}, {});
    r.worker.FileList = &r.list;
    const auto started = std::chrono::steady_clock::now();
    // Aborted once the download is under way (the server stalls right after
    // RETR), not during the login, which a loaded machine may still be at.
    EXPECT_EQ(abortedWhileRunning(
                  r.worker, [&] { r.worker.Execute(); }, [&] { return stalling.received("RETR big.bin"); }),
              "Aborted");
    // Ended by the abort, closing included, long before any of the session's
    // timeouts (30 s and more) could have ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(qvtest::fileTree(local), (Tree{{"big.bin", "old"}}));
    const Lines lines = r.view.lineTexts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Disconnected from ftp " + AccountName);
}

TEST_F(FtpSourceTest, ATestRunShowsEachRow)
{
    qvtest::writeFile(home / "a.txt", "a");
    qvtest::storeFtpAccount("FTPWRONGPASSWORD", "Wrong", server.address(), FtpServer::User, "nope", true);
    struct Case {
        TStringList values;
        std::map<int, int> states;
        std::string failedText; // the text of the failed row(s)
    };
    const Case cases[] = {
        {{}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, ""},
        {{"Account=No such"}, {{0, 2}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}, "Unknown ftp account No such"},
        // Found by its name as well as by its key.
        {{"Account=Wrong"}, {{0, 1}, {1, 1}, {2, 2}, {3, 5}, {4, 5}, {5, 5}}, ""},
        // Connected, so the connection is closed after the failure.
        {{"Path=missing"}, {{0, 1}, {1, 1}, {2, 2}, {3, 5}, {4, 5}, {5, 4}}, ""},
    };
    for (const Case &c : cases) {
        const auto r = run(c.values, true);
        EXPECT_EQ(r->view.states, c.states) << c.values.Text();
        EXPECT_TRUE(r->view.finished);
        if (!c.failedText.empty()) {
            EXPECT_EQ(r->view.texts[0], c.failedText);
        }
    }
    const auto ok = run({}, true);
    EXPECT_EQ(ok->view.texts[3], "1"); // folders
    EXPECT_EQ(ok->view.texts[4], "1"); // files
    EXPECT_EQ(ok->records(local), (Lines{"a.txt []"}));
}

TEST_F(FtpSourceTest, AJobStopsAtAnUnknownAccount)
{
    const auto r = run({"Account=No such"});
    EXPECT_EQ(r->error, "Unknown ftp account No such");
}

} // namespace
