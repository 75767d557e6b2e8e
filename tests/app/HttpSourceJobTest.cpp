// Jobs with an HTTP source, run as cron runs them against the test's own
// HTTP server, checked through their log, the files and the record.
#include "QuorvixRunner.h"

#include "support/NetServerHttp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qv::TStringList;
using qvtest::HttpServer;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// The same key serves both tests, and the second test stores under it again on each pass of its
// loop.
const std::string Job = "HTTPSOURCEJOBAAA";

class HttpSourceJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is running before any test body, so the address that httpSource and url()
        // name is live. Paths ending in report.csv are answered with this CRLF content, which the
        // copy must keep byte for byte.
        QVTEST_START_SERVER(server.start());
        qvtest::writeFile(server.root() / "report.csv", "a;b\r\n1;2\r\n");
    }

    // The source over server's path, downloading into Download; with login
    // the address carries the user and password.
    TStringList httpSource(const std::string &path, bool login = false) const
    {
        // With login the address gets a "User:Password@" prefix built from HttpServer's constants;
        // without it, nothing is added.
        const std::string userInfo =
            login ? std::string(HttpServer::User) + ":" + HttpServer::Password + "@" : std::string();
        // The path is split at its last slash. For "/auth/report.csv", last is 5, so Path ends in
        // "/auth/" and Filename is "report.csv". For "/status/304", Filename is "304".
        const std::size_t last = path.rfind('/');
        return {"Type=4", "Path=http://" + userInfo + server.address() + path.substr(0, last + 1),
                "Filename=" + path.substr(last + 1), "DownloadFolder=" + download};
    }

    HttpServer server;
    qvtest::TempDir dir;
    // This depends on dir being declared before download and out, so it is constructed by the time
    // these are computed.
    const std::string download = (dir / "Download").string();
    const std::string out = (dir / "Out").string();
};

TEST_F(HttpSourceJob, ADownloadFeedsACopyAction)
{
    // A stale file at the download's own name, so reading "a;b..." in Out proves the download
    // replaced it before the copy.
    qvtest::writeFile(dir / "Download/report.csv", "old");
    qvtest::storeJob(Job, {"Name=Fetch"}, {httpSource("/auth/report.csv", true)},
                     {TStringList{"Type=0", "Path=" + out}});
    qvtest::runJob(Job);
    EXPECT_EQ(logLines(Job), (Lines{
                                 "+ + + Job started + + +",
                                 "+ + Http source started + +",
                                 "Downloaded " + server.url("/auth/report.csv"),
                                 "Using report.csv",
                                 "- - Http source completed - -",
                                 "+ + Copy action started + +",
                                 "Copied " + download + "/report.csv to " + out + "/report.csv",
                                 "- - Copy action completed - -",
                                 "- - - Job completed - - -",
                                 "",
                             }));
    EXPECT_EQ(qvtest::readFile(dir / "Out/report.csv"), "a;b\r\n1;2\r\n");
    EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");
}

// The server's refusal, or an answer that is no file, is the run's major
// error; no action runs and the older download stays.
TEST_F(HttpSourceJob, AnAnswerThatIsNoFileIsAMajorError)
{
    // A 404 is logged as the bare status line. A 304 or 302 answer is reported as the server
    // sending no file.
    const std::pair<std::string, std::string> cases[] = {
        {"/file/missing.csv", "HTTP/1.0 404 Not Found"},
        {"/status/304", "The server " + server.address() + " sent no file: HTTP/1.0 304 Not Modified"},
        {"/status/302", "The server " + server.address() + " sent no file: HTTP/1.0 302 Found"},
    };
    for (const auto &[path, error] : cases) {
        // This gives the same name httpSource uses as Filename, for example "missing.csv" or
        // "302", so the old file sits exactly where a download would land.
        const std::string name = path.substr(path.rfind('/') + 1);
        qvtest::writeFile(dir / "Download" / name, "old");
        // ClearLog=1 keeps the exact log comparison below to this pass's run alone.
        qvtest::storeJob(Job, {"Name=Fetch", "ClearLog=1"}, {httpSource(path)},
                         {TStringList{"Type=0", "Path=" + out}});
        // Status 1 is the failure case: something appears on stderr.
        qvtest::runJob(Job, 1);
        EXPECT_EQ(logLines(Job), (Lines{
                                     "+ + + Job started + + +",
                                     "+ + Http source started + +",
                                     "ERROR! " + error,
                                     "- - - Job completed - - -",
                                     "",
                                 }))
            << path;
        // The stored result is the error text without the log's "ERROR! " prefix.
        EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), error);
        EXPECT_EQ(qvtest::readFile(dir / "Download" / name), "old") << path;
        // Out is never created, because the copy action never ran.
        EXPECT_FALSE(fs::exists(out)) << path;
    }
}

} // namespace
