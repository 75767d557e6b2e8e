#include "platform/net/HttpDownload.h"

#include "platform/Exception.h"
#include "support/NetServerHttp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

using namespace qv;
using qvtest::HttpServer;

namespace {

const std::string Body = "report body\r\nsecond line\n";

std::string failureOf(const std::string &url, const std::string &target, const NetTimeouts &timeouts = {},
                      AbortCheck abort = {})
{
    try {
        HttpDownload(url, target, timeouts, std::move(abort));
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(HttpDownload, AnAddressIsShownWithoutItsLogin)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://bob:s3cret@example.org/a/b.csv?x=1", "http://example.org/a/b.csv?x=1"},
        {"https://bob@example.org:8080", "https://example.org:8080"},
        {"http://bob:s3c@ret@example.org/?mail=a@b", "http://example.org/?mail=a@b"},
        {"http://example.org/a@b", "http://example.org/a@b"},
        {"http://", "http://"},
        {"no address", "no address"},
    };
    for (const auto &[url, shown] : cases)
        EXPECT_EQ(UrlWithoutUserInfo(url), shown) << url;
}

TEST(HttpDownload, FollowsRedirectsAndLogsInAndReplacesTheFileOnlyWhenComplete)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", Body);
    qvtest::TempDir local;
    const std::string target = (local / "report.csv").string();
    const std::string credentials = "http://" + std::string(HttpServer::User) + ":" + HttpServer::Password + "@" +
                                    server.address();

    struct Case {
        std::string url;
        std::string failure; // empty: the body arrives
    };
    const Case cases[] = {
        {server.url("/file/report.csv"), ""},
        {server.url("/redirect/10/report.csv"), ""},
        {credentials + "/auth/report.csv", ""},
        {server.url("/redirect/11/report.csv"), "redirects"},
        {server.url("/loop"), "redirects"},
        {server.url("/to-ftp"), "ftp"},
        {server.url("/auth/report.csv"), "HTTP/1.0 401 Unauthorized"},
        {"http://bob:wrong-Secret@" + server.address() + "/auth/report.csv", "HTTP/1.0 401 Unauthorized"},
        {server.url("/file/missing.csv"), "HTTP/1.0 404 Not Found"},
        {server.url("/nothing/here"), "HTTP/1.0 404 Not Found"},
        // The connection closed before the Content-Length was reached.
        {server.url("/short/report.csv"), "transfer closed with 13 bytes remaining to read"},
        {"http://bob:wrong-Secret@" + server.address() + "/tell-login", "HTTP/1.0 403 bob:***"},
        // No error, yet no file: a 304 to a request that set no condition,
        // redirects without a Location.
        {server.url("/status/304"), "The server " + server.address() + " sent no file: HTTP/1.0 304 Not Modified"},
        {server.url("/status/302"), "The server " + server.address() + " sent no file: HTTP/1.0 302 Found"},
        {server.url("/status/300"), "sent no file: HTTP/1.0 300 Multiple Choices"},
    };
    for (const Case &c : cases) {
        qvtest::writeFile(target, "old");
        ::chmod(target.c_str(), 0444);
        const std::string failure = failureOf(c.url, target);
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "") << c.url;
            EXPECT_EQ(qvtest::readFile(target), Body) << c.url;
        } else {
            EXPECT_NE(failure.find(c.failure), std::string::npos) << c.url << ": " << failure;
            EXPECT_EQ(failure.find("Secret"), std::string::npos) << failure;
            EXPECT_EQ(qvtest::readFile(target), "old") << c.url;
        }
        ::chmod(target.c_str(), 0644);
    }

    // Every success is a file, an empty one too.
    const std::pair<std::string, std::string> successes[] = {
        {"/status/203", "<html>status 203</html>"},
        {"/status/204", ""},
    };
    for (const auto &[path, body] : successes) {
        qvtest::writeFile(target, "old");
        EXPECT_EQ(failureOf(server.url(path), target), "") << path;
        EXPECT_EQ(qvtest::readFile(target), body) << path;
    }
}

TEST(HttpDownload, AStalledResponseTimesOutAndAnAbortEndsIt)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    // Two bytes: the one that arrives is far from LowSpeedBytes.
    qvtest::writeFile(server.root() / "stall.bin", "xy");
    qvtest::TempDir local;
    const std::string target = (local / "stall.bin").string();

    NetTimeouts quick;
    quick.LowSpeed = std::chrono::seconds(1);
    // It answered: what stopped is the body.
    EXPECT_EQ(failureOf(server.url("/slow/stall.bin"), target, quick),
              "The server " + server.address() + " stopped sending.");
    EXPECT_FALSE(std::filesystem::exists(target));

    // Every read is short, yet the body never ends: fewer than LowSpeedBytes
    // in a LowSpeed period end it as a stall does.
    qvtest::writeFile(server.root() / "drip.bin", std::string(2000, 'd'));
    NetTimeouts dripping;
    dripping.Response = dripping.LowSpeed = std::chrono::milliseconds(400);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(server.url("/drip/drip.bin"), target, dripping),
              "The server " + server.address() + " stopped sending.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(std::filesystem::exists(target));

    int checks = 0;
    const std::string aborted = failureOf(server.url("/slow/stall.bin"), target, {}, [&checks] {
        if (++checks > 2)
            throw Exception("Aborted");
    });
    EXPECT_EQ(aborted, "Aborted");
    EXPECT_FALSE(std::filesystem::exists(target));
    // Nothing of the temporary files is left behind either.
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

// The reply timeout holds for the response's first line, however slowly it
// comes; a transfer's slower limits start only after it.
TEST(HttpDownload, AResponseMustBeginWithinTheReplyTimeout)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::SilentListener silent;
    qvtest::TempDir local;
    const std::string target = (local / "x").string();
    NetTimeouts quick;
    quick.Response = std::chrono::milliseconds(500);
    for (const auto &[url, address] : {std::pair{"http://" + silent.address() + "/x", silent.address()},
                                       std::pair{server.url("/drip-status"), server.address()}}) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf(url, target, quick), "The server " + address + " did not answer in time.") << url;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << url;
        EXPECT_FALSE(std::filesystem::exists(target)) << url;
    }
}

TEST(HttpDownload, RefusesOtherSchemesAndLineBreaks)
{
    qvtest::TempDir local;
    const std::string target = (local / "x").string();
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://127.0.0.1/x", "Only http and https"},
        {"file:///etc/passwd", "Only http and https"},
        {"http://127.0.0.1/a\r\nHost: evil", "line breaks"},
        {"not an address", "no valid"},
    };
    for (const auto &[url, says] : cases)
        EXPECT_NE(failureOf(url, target).find(says), std::string::npos) << url << ": " << failureOf(url, target);
    EXPECT_FALSE(std::filesystem::exists(target));
}
