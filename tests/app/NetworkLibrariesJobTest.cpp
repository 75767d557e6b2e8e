// Which of the network libraries a run loads, seen through the dynamic
// loader's own record of the run: none for a job that works on files alone,
// libcurl for an HTTP download, GMime for reading mail.
#include "QuorvixRunner.h"

#include "support/EmailAccountRecord.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerHttp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <regex>
#include <sstream>

namespace {

using qv::TStringList;
namespace fs = std::filesystem;

const std::string Job = "NETLIBSJOBAAAAAA";

// Two flags compared as a whole. The defaulted == lets EXPECT_EQ compare them, and the operator<<
// below prints them when a check fails.
struct Loaded {
    bool curl = false;
    bool gmime = false;
    bool operator==(const Loaded &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Loaded &loaded)
{
    // Flags print as 1 or 0, for example "libcurl 1, GMime 0".
    return out << "libcurl " << loaded.curl << ", GMime " << loaded.gmime;
}

Loaded runJobNotingLibraries(const std::string &key)
{
    const std::set<std::string> names = qvtest::loadedLibraries({key});
    // The program links Qt, so this name must be present if the loader's report was parsed at all.
    // Without this check, an unread report would pass as "neither loaded".
    EXPECT_TRUE(names.contains("libQt6Core.so.6")) << "the loader's report was not read: " << names.size();
    // These are the shared-object names the loader reports, matched exactly.
    return {names.contains("libcurl.so.4"), names.contains("libgmime-3.0.so.0")};
}

bool succeeded(const std::string &key)
{
    return qvtest::loadJob(key).Values("LastExecutionResult") == "Success";
}

} // namespace

// A folder source (Type=1) with a copy and an archive action: the work is done on files, with no
// network.
TEST(NetworkLibraries, AJobOnFilesLoadsNeither)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/a.txt", "a");
    // The archive action's Path gets ".zip" appended, as the check for archive.zip expects.
    qvtest::storeJob(Job, {"Name=Files"}, {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=0", "Path=" + (dir / "Out").string()},
                      TStringList{"Type=6", "Path=" + (dir / "archive").string()}});
    EXPECT_EQ(runJobNotingLibraries(Job), (Loaded{false, false}));
    EXPECT_TRUE(succeeded(Job));
    EXPECT_TRUE(fs::exists(dir / "Out/a.txt"));
    EXPECT_TRUE(fs::exists(dir / "archive.zip"));
}

TEST(NetworkLibraries, AnHttpSourceLoadsLibcurlOnly)
{
    qvtest::HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", "a;b");
    qvtest::TempDir dir;
    qvtest::storeJob(Job, {"Name=Fetch"},
                     {TStringList{"Type=4", "Path=" + server.url("/file/"), "Filename=report.csv",
                                  "DownloadFolder=" + dir.path().string()}});
    EXPECT_EQ(runJobNotingLibraries(Job), (Loaded{true, false}));
    EXPECT_TRUE(succeeded(Job));
}

// A POP3 mailbox with one message. The account record's Name is what the source's Account=Office
// refers to.
TEST(NetworkLibraries, AMailSourceLoadsGMimeOnly)
{
    qvtest::DovecotServer pop3;
    QVTEST_START_SERVER(pop3.start(qvtest::DovecotServer::Protocol::Pop3));
    pop3.addMessage("From: ann@example.org\r\nSubject: hello\r\n\r\nHello.\r\n");
    qvtest::storeEmailAccount("NETLIBSACCOUNTAA", {"Name=Office", "IncomingServer=" + pop3.address(),
                                                   "IncomingUsername=bob", "IncomingPassword=s3cret",
                                                   "ServerType=1"});
    qvtest::TempDir dir;
    qvtest::storeJob(Job, {"Name=Mail"},
                     {TStringList{"Type=2", "Account=Office", "DownloadFolder=" + dir.path().string()}});
    EXPECT_EQ(runJobNotingLibraries(Job), (Loaded{false, true}));
    EXPECT_TRUE(succeeded(Job));
}

// The programs' own definitions under these libraries' names only forward to
// them: exported, they would stand in for the real functions that other
// libraries call (in the window program, Qt's may load GObject for itself).
TEST(NetworkLibraries, TheProgramsExportNoneOfTheirNames)
{
    // regex_match must cover the whole symbol name. For example, curl_easy_init or g_free matches,
    // while a name merely containing "g_" inside it does not.
    const std::regex theirs("(curl|g|internet)_.*");
    for (const char *program : {"quorvix", "quorvix-window"}) {
        QProcess nm;
        // nm -D --defined-only lists the dynamic symbols each binary defines, one "address type
        // name" line each. The name is taken after the last blank.
        nm.start("nm", {"-D", "--defined-only", QString(QUORVIX_BINARY_DIR "/") + program});
        ASSERT_TRUE(nm.waitForFinished(30000));
        ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
        std::istringstream symbols(nm.readAllStandardOutput().toStdString());
        int count = 0;
        for (std::string line; std::getline(symbols, line); ++count)
            EXPECT_FALSE(std::regex_match(line.substr(line.rfind(' ') + 1), theirs)) << program << ": " << line;
        // This guards against an empty nm output passing the loop without a single check.
        EXPECT_GT(count, 0) << program;
    }
}
