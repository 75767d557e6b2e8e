#include "platform/net/FtpSession.h"

#include "platform/Exception.h"
#include "support/NetServerFtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

using namespace qv;
using qvtest::FtpServer;

namespace {

// Ten days ago to the minute: LIST shows such a time with hours and minutes.
std::time_t recentMinute()
{
    const std::time_t t = std::time(nullptr) - 10 * 24 * 60 * 60;
    return t - t % 60;
}

void setModified(const std::filesystem::path &file, std::time_t when)
{
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

FtpLogin login(const FtpServer &server, bool passive = true)
{
    return {server.address(), FtpServer::User, FtpServer::Password, passive};
}

struct Mode {
    const char *name;
    bool passive;
    bool mlsd;
};

class FtpSessionModes : public ::testing::TestWithParam<Mode> {};

std::string modeName(const ::testing::TestParamInfo<Mode> &info)
{
    return info.param.name;
}

} // namespace

TEST_P(FtpSessionModes, ListsDownloadsUploadsAndDeletesBelowTheLoginFolder)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start({GetParam().mlsd}));
    const auto home = server.root() / "home/bob";
    const std::time_t when = recentMinute();
    qvtest::writeFile(home / "report.csv", "a;b\n1;2\n");
    qvtest::writeFile(home / " leading blank.txt", "x");
    qvtest::writeFile(home / "sub/inner.txt", "inner");
    qvtest::writeFile(server.root() / "pub/outside.txt", "outside");
    for (const char *name : {"report.csv", " leading blank.txt", "sub"})
        setModified(home / name, when);

    FtpSession session(login(server, GetParam().passive));
    EXPECT_EQ(session.LoginFolder(), "/home/bob");
    EXPECT_EQ(session.CurrentFolder(), "/home/bob");

    FtpListing listing = session.List();
    ASSERT_EQ(listing.Entries.size(), 3u);
    std::sort(listing.Entries.begin(), listing.Entries.end(),
              [](const FtpEntry &a, const FtpEntry &b) { return a.Name < b.Name; });
    EXPECT_EQ(listing.Entries[0].Name, " leading blank.txt");
    EXPECT_EQ(listing.Entries[1].Name, "report.csv");
    EXPECT_EQ(listing.Entries[1].Size, 8);
    EXPECT_FALSE(listing.Entries[1].IsFolder);
    EXPECT_EQ(listing.Entries[1].Modified, when);
    EXPECT_EQ(listing.Entries[2].Name, "sub");
    EXPECT_TRUE(listing.Entries[2].IsFolder);
    EXPECT_TRUE(listing.Skipped.empty());
    EXPECT_EQ(server.received("LIST"), !GetParam().mlsd);

    qvtest::TempDir local;
    session.Download(" leading blank.txt", (local / "copy.txt").string());
    EXPECT_EQ(qvtest::readFile(local / "copy.txt"), "x");
    // The listing gave the size: a download asks nothing more than its RETR.
    EXPECT_FALSE(server.received("SIZE"));

    // Absolute paths reach outside the login folder, relative ones stay below the current folder.
    session.ChangeFolder("/pub");
    EXPECT_EQ(session.CurrentFolder(), "/pub");
    session.Download("outside.txt", (local / "outside.txt").string());
    EXPECT_EQ(qvtest::readFile(local / "outside.txt"), "outside");
    session.ChangeFolder("/");
    EXPECT_EQ(session.CurrentFolder(), "/");
    std::vector<std::string> top;
    for (const FtpEntry &entry : session.List().Entries)
        top.push_back(entry.Name);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"home", "pub"}));
    session.ChangeFolder("pub/../home/bob/sub");
    EXPECT_EQ(session.CurrentFolder(), "/home/bob/sub");
    ASSERT_EQ(session.List().Entries.size(), 1u);

    qvtest::writeFile(local / "up.txt", "uploaded");
    session.CreateFolders("new/deeper");
    EXPECT_EQ(session.CurrentFolder(), "/home/bob/sub");
    session.ChangeFolder("new/deeper");
    session.Upload((local / "up.txt").string(), "up.txt");
    EXPECT_EQ(qvtest::readFile(home / "sub/new/deeper/up.txt"), "uploaded");
    qvtest::writeFile(local / "up.txt", "again");
    session.Upload((local / "up.txt").string(), "up.txt");
    EXPECT_EQ(qvtest::readFile(home / "sub/new/deeper/up.txt"), "again");

    session.Delete("up.txt");
    EXPECT_FALSE(std::filesystem::exists(home / "sub/new/deeper/up.txt"));
    session.Noop();
    session.Disconnect();
    EXPECT_THROW(session.Noop(), Exception);
}

INSTANTIATE_TEST_SUITE_P(Pyftpdlib, FtpSessionModes,
                         ::testing::Values(Mode{"PassiveMlsd", true, true}, Mode{"ActiveMlsd", false, true},
                                           Mode{"PassiveList", true, false}, Mode{"ActiveList", false, false}),
                         modeName);

TEST(FtpSession, FailuresLeaveLocalFilesAloneAndCarryTheServersReply)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::TempDir local;
    const auto target = local / "kept.txt";
    qvtest::writeFile(target, "old");
    ::chmod(target.c_str(), 0444);
    qvtest::writeFile(server.root() / "home/bob/new.txt", "new");

    FtpSession session(login(server));
    try {
        session.Download("missing.txt", target.string());
        FAIL() << "downloaded a missing file";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()).rfind("550", 0), 0u) << e.what();
    }
    EXPECT_EQ(qvtest::readFile(target), "old");
    // A read-only local file is replaced once the download is complete.
    session.Download("new.txt", target.string());
    EXPECT_EQ(qvtest::readFile(target), "new");

    EXPECT_THROW(session.ChangeFolder("no such folder"), Exception);
    EXPECT_EQ(session.CurrentFolder(), "/home/bob");
    EXPECT_THROW(session.Delete("missing.txt"), Exception);
    EXPECT_THROW(session.Upload((local / "not there").string(), "x.txt"), Exception);
    // The session still works after all of these.
    EXPECT_EQ(session.List().Entries.size(), 1u);

    // "e" stands inside the server's words, where hiding it would garble them.
    for (const std::string password : {"wrong-Secret", "e"}) {
        try {
            FtpSession refused({server.address(), FtpServer::User, password});
            ADD_FAILURE() << "logged in with a wrong password";
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), "Login to " + server.address() + " failed: 530 Authentication failed.");
        }
    }
}

// The server closes the data connection half-way and still says 226: the
// size the caller had from the listing, or the one the RETR reply
// announced, is what tells the file is not whole.
TEST(FtpSession, ADownloadOfAnotherSizeThanGivenFailsAndKeepsTheLocalFile)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start({}, "cut.bin", FtpServer::MidTransfer::End));
    qvtest::writeFile(server.root() / "home/bob/cut.bin", std::string(1000, 'c'));
    qvtest::writeFile(server.root() / "home/bob/whole.bin", std::string(1000, 'w'));
    qvtest::TempDir local;
    const auto target = local / "f.bin";
    struct Case {
        std::string name;
        std::optional<std::int64_t> listedSize;
        std::string failure; // empty: the file arrives
    };
    const std::string says = "The server " + server.address() + " sent ";
    const Case cases[] = {
        {"cut.bin", std::nullopt, says + "500 bytes of cut.bin, not 1000."},
        {"cut.bin", 1000, says + "500 bytes of cut.bin, not 1000."},
        {"whole.bin", 999, says + "1000 bytes of whole.bin, not 999: the file may have changed on the server."},
        {"whole.bin", 1000, ""},
        {"whole.bin", std::nullopt, ""},
    };
    FtpSession session(login(server));
    for (const Case &c : cases) {
        const std::string what = c.name + " listed " + (c.listedSize ? std::to_string(*c.listedSize) : "without size");
        qvtest::writeFile(target, "old");
        try {
            session.Download(c.name, target.string(), c.listedSize);
            EXPECT_EQ(c.failure, "") << what;
            EXPECT_EQ(qvtest::readFile(target), std::string(1000, 'w')) << what;
        } catch (const FtpSizeMismatch &e) {
            EXPECT_EQ(e.what(), c.failure) << what;
            EXPECT_EQ(qvtest::readFile(target), "old") << what;
        }
    }
    EXPECT_EQ(qvtest::readFile(server.root() / "home/bob/cut.bin"), std::string(1000, 'c'));
    EXPECT_EQ(qvtest::fileTree(local.path()).size(), 1u); // no temporary file left either
    // The session goes on: only that file failed.
    EXPECT_EQ(session.List().Entries.size(), 2u);
}

// A drip keeps every read short of a stall: fewer than LowSpeedBytes in a
// LowSpeed period end the transfer all the same.
TEST(FtpSession, ADrippingDownloadTimesOut)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start({}, "drip.bin", FtpServer::MidTransfer::Drip));
    qvtest::writeFile(server.root() / "home/bob/drip.bin", std::string(2000, 'd'));
    qvtest::TempDir local;
    NetTimeouts quick;
    quick.Response = quick.LowSpeed = std::chrono::milliseconds(400);
    FtpSession session(login(server), quick);
    const auto started = std::chrono::steady_clock::now();
    try {
        session.Download("drip.bin", (local / "drip.bin").string());
        FAIL() << "a dripping download was waited for to its end";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), "The server " + server.address() + " stopped sending.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

// A folder listing is held whole while it is parsed: a server cannot make it
// as large as it likes.
TEST(FtpSession, AListingLargerThanTheLimitIsRefused)
{
    for (const bool mlsd : {true, false}) {
        FtpServer server;
        QVTEST_START_SERVER(server.start({mlsd}));
        // Well over: curl gives LIST without its CRs.
        qvtest::writeFile(server.root() / "home/bob/.listing-bytes", std::to_string(MaxListingBytes * 5 / 4));
        FtpSession session(login(server));
        try {
            session.List();
            ADD_FAILURE() << (mlsd ? "MLSD" : "LIST") << ": the listing was taken";
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), "The server " + server.address() +
                                                 " sent a listing of /home/bob larger than 64 MiB.");
        }
    }
}

TEST(FtpSession, AWalkThroughALinkLoopEnds)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start());
    const auto home = server.root() / "home/bob";
    std::filesystem::create_directories(home / "a");
    std::filesystem::create_directory_symlink("..", home / "a/up");

    FtpSession session(login(server));
    FtpWalkGuard guard;
    int listed = 0;
    std::function<void(int)> walk = [&](int depth) {
        ++listed;
        const FtpListing listing = session.List();
        const std::string here = session.CurrentFolder();
        for (const FtpEntry &entry : listing.Entries) {
            if (!entry.IsFolder || !guard.Enter(entry.Unique, depth + 1))
                continue;
            session.ChangeFolder(here + "/" + entry.Name);
            walk(depth + 1);
        }
    };
    ASSERT_TRUE(guard.Enter(session.List().FolderUnique, 0));
    walk(0);
    // home, a, a/up (= home again, seen through its unique fact once more: it is not entered twice)
    EXPECT_LE(listed, 4);
}

TEST(FtpSession, ASilentServerTimesOut)
{
    qvtest::SilentListener silent;
    NetTimeouts quick;
    quick.Response = std::chrono::milliseconds(500);
    try {
        FtpSession session({silent.address(), "bob", "s3cret"}, quick);
        FAIL() << "a server that never greets was accepted";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("did not answer in time"), std::string::npos) << e.what();
    }
}

TEST(FtpSession, ALiveListingSkipsNamesCutByLineBreaks)
{
    for (const bool mlsd : {true, false}) {
        FtpServer server;
        QVTEST_START_SERVER(server.start({mlsd}));
        const auto home = server.root() / "home/bob";
        qvtest::writeFile(home / "ok.txt", "ok");
        qvtest::writeFile(home / "bad\nname.txt", "bad");

        FtpSession session(login(server));
        const FtpListing listing = session.List();
        ASSERT_EQ(listing.Entries.size(), 1u) << (mlsd ? "MLSD" : "LIST");
        EXPECT_EQ(listing.Entries[0].Name, "ok.txt");
        EXPECT_FALSE(listing.Skipped.empty());
    }
}

TEST(FtpSession, RefusesLineBreaksBeforeSendingAnything)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start());
    EXPECT_THROW(FtpSession({server.address(), FtpServer::User, "s3cret\r\nMKD injected"}), Exception);
    EXPECT_THROW(FtpSession({server.address(), "bob\r\nMKD injected", "s3cret"}), Exception);
    FtpSession session(login(server));
    qvtest::TempDir local;
    qvtest::writeFile(local / "f", "x");
    EXPECT_THROW(session.ChangeFolder("a\r\nMKD injected"), Exception);
    EXPECT_THROW(session.CreateFolders("a\nMKD injected"), Exception);
    EXPECT_THROW(session.Delete("a\r\nMKD injected"), Exception);
    EXPECT_THROW(session.Upload((local / "f").string(), "a\rMKD injected"), Exception);
    EXPECT_THROW(session.Download(std::string("a\0b", 3), (local / "g").string()), Exception);
    for (const std::string name : {"", ".", "..", "../escape", "a/b"})
        EXPECT_THROW(session.Download(name, (local / "g").string()), Exception) << name;
    EXPECT_FALSE(server.received("MKD"));
    EXPECT_FALSE(std::filesystem::exists(server.root() / "home/bob/injected"));
}

// A passive transfer whose EPSV reply is there the moment the session looks
// for it (a fast server, now and then) must not wait for anything more: the
// pause after the command makes that moment come every time.
TEST(FtpSession, TransfersNeverWaitOnAReplyThatIsAlreadyThere)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start());
    const auto home = server.root() / "home/bob";
    constexpr int Files = 30;
    for (int i = 0; i < Files; ++i)
        qvtest::writeFile(home / ("f" + std::to_string(i) + ".txt"), std::string(200, 'x'));
    FtpSession session(login(server));
    qvtest::TempDir local;
    const ScopedCommandSentHook replyFirst([](std::string_view command) {
        if (command.starts_with("EPSV"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });

    // A stalled transfer waits a whole second; these take a few milliseconds each.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(session.List().Entries.size(), std::size_t(Files));
    for (int i = 0; i < Files; ++i)
        session.Download("f" + std::to_string(i) + ".txt", (local / "f.txt").string());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(Files / 3));
    EXPECT_EQ(qvtest::readFile(local / "f.txt"), std::string(200, 'x'));
}

// The server spoils the upload after its first bytes, or refuses the
// temporary name or the rename. A good remote file is never replaced by a
// part of the new one, nothing cut stays under the target's name, and a
// whole upload arrives however the server stands on names.
TEST(FtpSession, AnUploadReplacesTheRemoteFileOnlyWhenItArrivedWhole)
{
    using Cut = FtpServer::UploadCut;
    struct Case {
        const char *what;
        FtpServer::Options options;
        std::string failure; // empty: the upload succeeds
        bool oldKept;        // else the new content, or no file after a failure
    };
    const std::string fresh(100000, 'n');
    const std::string stored = " stored 25000 bytes of f.bin, not 100000.";
    const Case cases[] = {
        {"cut short with 226", {.cutUploadsAfter = 25000, .cut = Cut::Short}, stored, true},
        {"quota", {.cutUploadsAfter = 25000, .cut = Cut::Quota}, "552 Exceeded storage allocation.", true},
        {"reset", {.cutUploadsAfter = 25000, .cut = Cut::Reset}, "*", true},
        {"server ends", {.cutUploadsAfter = 25000, .cut = Cut::Die}, "*", true},
        {"temporary name refused", {.refuseDotNames = true}, "", false},
        {"rename refused", {.refuseRename = true}, "", false},
        {"both refused", {.refuseDotNames = true, .refuseRename = true}, "", false},
        {"cut short, temporary name refused",
         {.cutUploadsAfter = 25000, .cut = Cut::Short, .refuseDotNames = true}, stored, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server;
        QVTEST_START_SERVER(server.start(c.options));
        const auto up = server.root() / "home/bob/up";
        qvtest::writeFile(up / "f.bin", std::string(1000000, 'o'));
        qvtest::TempDir local;
        qvtest::writeFile(local / "f.bin", fresh);

        FtpSession session(login(server));
        session.ChangeFolder("up");
        try {
            session.Upload((local / "f.bin").string(), "f.bin");
            EXPECT_EQ(c.failure, "");
        } catch (const Exception &e) {
            EXPECT_NE(c.failure, "") << e.what();
            EXPECT_TRUE(c.failure == "*" || std::string(e.what()).ends_with(c.failure)) << e.what();
        }
        const std::map<std::string, std::string> remote = qvtest::fileTree(up);
        const std::string expected = c.oldKept ? std::string(1000000, 'o') : c.failure.empty() ? fresh : "(none)";
        const auto target = remote.find("f.bin");
        const std::string now = target == remote.end() ? "(none)" : target->second;
        EXPECT_TRUE(now == expected) << now.size() << " bytes, not " << expected.size();
        // Only a server that ended keeps what it had under the temporary name.
        if (c.options.cut != Cut::Die) {
            EXPECT_EQ(remote.size(), target == remote.end() ? 0u : 1u);
        }
    }
}

// The server takes the upload slowly but steadily, and its socket buffers
// and ours still hold much of it when the last bytes have been handed over:
// the upload succeeds while the server moves LowSpeedBytes in every LowSpeed
// period, however long that leaves the closing reply to come.
TEST(FtpSession, ASlowButSteadyUploadSucceeds)
{
    FtpServer server;
    QVTEST_START_SERVER(server.start({.uploadBytesPerSecond = 20000}));
    qvtest::TempDir local;
    const std::string content(40000, 's');
    qvtest::writeFile(local / "slow.bin", content);
    NetTimeouts quick;
    quick.Response = quick.LowSpeed = std::chrono::seconds(1);
    quick.LowSpeedBytes = 1024;
    for (const bool passive : {true, false}) {
        FtpSession session(login(server, passive), quick);
        session.Upload((local / "slow.bin").string(), "slow.bin");
        EXPECT_TRUE(qvtest::readFile(server.root() / "home/bob/slow.bin") == content) << passive;
        std::filesystem::remove(server.root() / "home/bob/slow.bin");
    }
}
