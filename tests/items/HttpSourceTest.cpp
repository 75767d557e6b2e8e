/*
 * Exercises the HTTP download item (THttpSourceThread) against a local HttpServer. One test splits
 * addresses into stored values and joins them again. The rest run downloads in two ways. A job run
 * (JobItemRun) loads the item from stored values, lists the saved file and ends a failure by
 * throwing. A test run (TestItemRun) is set up directly and reports failures on its step rows.
 * Each download starts beside a read-only older file of the same name. folderNames then shows that
 * only the intended file is left.
 */
#include "items/sources/HttpSource.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/NetServerHttp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>

namespace {

using namespace qv;
using namespace itemtest;
using qvtest::HttpServer;
using Lines = std::vector<std::pair<int, std::string>>;
namespace fs = std::filesystem;

using HttpSourceRun = JobItemRun<THttpSourceThread>;

// Mixes CRLF and LF line ends, so the saved file is compared with this text byte for byte.
const std::string Body = "report body\r\nsecond line\n";

// The item as the editor stores the address.
TStringList httpItem(const std::string &url, const std::string &downloadFolder)
{
    // Stores the address the way SplitUrl divides it, so the worker's own joining must give the
    // address back.
    const THttpUrlParts parts = SplitUrl(url);
    return {"Type=4", "Path=" + parts.Path, "Filename=" + parts.Filename, "Parameters=" + parts.Parameters,
            "DownloadFolder=" + downloadFolder};
}

// A read-only file that a failed download must leave alone.
void writeOldFile(const fs::path &file)
{
    // Mode 0444 means the download cannot simply open this file for writing. A success must still
    // replace it, and a failure must leave "old".
    qvtest::writeFile(file, "old");
    ::chmod(file.c_str(), 0444);
}

std::vector<std::string> folderNames(const fs::path &folder)
{
    std::vector<std::string> names;
    // Names only, so a test can tell that no temporary or partial file stayed beside the result.
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(HttpSource, SplitsTheAddressIntoItsStoredValuesAndJoinsThemAgain)
{
    struct Case {
        std::string url, path, filename, parameters;
    };
    // Parameters is everything after the first "?". Filename is the text after the last slash
    // before that, and Path is the rest, that slash included.
    const Case cases[] = {
        {"http://host/dir/report.csv", "http://host/dir/", "report.csv", ""},
        {"http://host/get.php?id=7&x=1", "http://host/", "get.php", "id=7&x=1"},
        // The scheme's slashes never split.
        {"http://host", "http://host", "", ""},
        {"http://host/", "http://host/", "", ""},
        {"http://host:8080/a/b/", "http://host:8080/a/b/", "", ""},
        // The second slash of "https://" stands at position 8.
        {"https://host", "https://", "host", ""},
        {"https://host/x.zip", "https://host/", "x.zip", ""},
        // Only the text before the first "?" is split.
        {"http://host/list?path=a/b.txt?c", "http://host/", "list", "path=a/b.txt?c"},
        {"http://u:p@host/f.txt", "http://u:p@host/", "f.txt", ""},
        {"http://", "http://", "", ""},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const THttpUrlParts parts = SplitUrl(c.url);
        EXPECT_EQ(parts.Path, c.path) << c.url;
        EXPECT_EQ(parts.Filename, c.filename) << c.url;
        EXPECT_EQ(parts.Parameters, c.parameters) << c.url;
        // Joining must give the address back exactly, so "?" appears only when Parameters is not
        // empty, as the rows without a query show.
        EXPECT_EQ(BuildUrl({"Path=" + parts.Path, "Filename=" + parts.Filename, "Parameters=" + parts.Parameters}),
                  c.url);
    }
}

TEST(HttpSource, SavesTheBodyUnderTheAddresssFileNameAndListsIt)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", Body);
    const std::string login = std::string(HttpServer::User) + ":" + HttpServer::Password + "@";

    struct Case {
        std::string path;     // after "http://127.0.0.1:port"
        std::string userInfo; // put in front of the host
        std::string name, body;
    };
    // The echo routes answer with the request target, which shows what was actually asked for. For
    // example, "/echo/." arrives as "/echo/" and "/echo/.." as "/".
    const Case cases[] = {
        {"/file/report.csv", "", "report.csv", Body},
        {"/redirect/1/report.csv", "", "report.csv", Body},
        {"/auth/report.csv", login, "report.csv", Body},
        // The whole address is asked for; the query never enters the name.
        {"/echo?id=7&x=1", "", "echo", "/echo?id=7&x=1"},
        // No file name: the file is called "http".
        {"", "", "http", "/"},
        {"/echo/", "", "http", "/echo/"},
        // Never the download folder itself or its parent.
        {"/echo/.", "", "http", "/echo/"},
        {"/echo/..", "", "http", "/"},
    };
    for (const Case &c : cases) {
        qvtest::TempDir dir;
        const fs::path folder = dir / "Download";
        // The body must take the place of this read-only file.
        writeOldFile(folder / c.name);
        TFileList list;
        HttpSourceRun run(list, httpItem("http://" + c.userInfo + server.address() + c.path, folder.string()));
        run.worker.Execute();

        EXPECT_EQ(qvtest::readFile(folder / c.name), c.body) << c.path;
        // The record is listed under the download folder with an empty Subfolder, shown as " []".
        EXPECT_EQ(listed(list), std::vector<std::string>{folder.string() + "/" + c.name + " []"}) << c.path;
        // A level -1 line names the address and a level 1 line the saved name. The expected
        // address is built without userInfo, even in the row whose request carried a login.
        EXPECT_EQ(run.view.lines, (Lines{{-1, "Downloaded " + server.url(c.path)}, {1, "Using " + c.name}}));
        EXPECT_EQ(folderNames(folder), std::vector<std::string>{c.name}) << c.path;
        // Nothing was written next to Download, not even for "/echo/..".
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"Download"}) << c.path;
        EXPECT_FALSE(run.job.minorError);
    }
}

TEST(HttpSource, ExpandsConstantsInTheAddressAndTheFolder)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", Body);
    qvtest::TempDir dir;
    TFileList list;
    // Constants come as Name=value pairs and are referred to as %const_Name% in Path, Filename and
    // DownloadFolder alike.
    HttpSourceRun run(list,
                      {"Type=4", "Path=http://%const_Server%/file/", "Filename=%const_Name%",
                       "DownloadFolder=%const_Root%/in"},
                      {"Server=" + server.address(), "Name=report.csv", "Root=" + dir.path().string()});
    run.worker.Execute();
    // After the run, Url holds the expanded, joined address.
    EXPECT_EQ(run.worker.Url, server.url("/file/report.csv"));
    // The folder "in" under the expanded Root did not exist beforehand and is created by the run.
    EXPECT_EQ(qvtest::readFile(dir / "in/report.csv"), Body);
    EXPECT_EQ(list.Count(), 1);
}

// Every failure ends the job's run with the server's or the transfer's own
// words, lists nothing and leaves an older file of the same name as it was.
TEST(HttpSource, AFailedDownloadEndsTheRunAndKeepsTheOldFile)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", Body);

    struct Case {
        std::string url, name, error;
    };
    // Server replies give their status line as the message, and 304 gets its own wording because
    // no file came. Transfer errors pass libcurl's text through, and the ftp row is refused by the
    // worker itself.
    const Case cases[] = {
        {server.url("/file/missing.csv"), "missing.csv", "HTTP/1.0 404 Not Found"},
        {server.url("/auth/report.csv"), "report.csv", "HTTP/1.0 401 Unauthorized"},
        {server.url("/status/304"), "304",
         "The server " + server.address() + " sent no file: HTTP/1.0 304 Not Modified"},
        {"http://bob:wrong-Secret@" + server.address() + "/auth/report.csv", "report.csv",
         "HTTP/1.0 401 Unauthorized"},
        {server.url("/to-file"), "to-file", "Protocol \"file\" not supported or disabled in libcurl"},
        {server.url("/loop"), "loop", "Maximum (10) redirects followed"},
        {server.url("/short/report.csv"), "report.csv", "transfer closed with 13 bytes remaining to read"},
        {"ftp://" + server.address() + "/report.csv", "report.csv",
         "Only http and https addresses can be downloaded, not ftp."},
    };
    for (const Case &c : cases) {
        qvtest::TempDir dir;
        writeOldFile(dir / c.name);
        TFileList list;
        HttpSourceRun run(list, httpItem(c.url, dir.path().string()));
        // A job run reports a failure only by throwing, so returning normally fails the case.
        try {
            run.worker.Execute();
            ADD_FAILURE() << c.url << ": no error";
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.url;
        }
        EXPECT_EQ(qvtest::readFile(dir / c.name), "old") << c.url;
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{c.name}) << c.url;
        EXPECT_EQ(list.Count(), 0) << c.url;
        // The failure reaches the caller only through the exception: nothing is logged.
        EXPECT_TRUE(run.view.lines.empty()) << c.url;
    }
    // A loop is followed ten times, then given up.
    int loops = 0;
    // The server records every request target. The loop row's first request plus ten followed
    // redirects give 11.
    for (const std::string &target : server.requests())
        loops += target == "/loop";
    EXPECT_EQ(loops, 11);
}

// A body that cannot be written or flushed whole never takes the old file's
// place, and no temporary file stays.
TEST(HttpSource, ABodyThatCannotBeWrittenWholeKeepsTheOldFile)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "report.csv", Body);
    // Both faults reach the final step of saving, after the body has arrived.
    for (const auto &f : ContentFaults) {
        qvtest::TempDir dir;
        qvtest::writeFile(dir / "report.csv", "old");
        TFileList list;
        HttpSourceRun run(list, httpItem(server.url("/file/report.csv"), dir.path().string()));
        std::string error;
        try {
            // The fault lives only inside the try block, so the checks below read the disk
            // unfaulted.
            const ScopedFileFault fault(f.fault, f.error);
            run.worker.Execute();
        } catch (const Exception &e) {
            error = e.what();
        }
        // The message names the final file, not any temporary one.
        EXPECT_EQ(error, FileErrorText(f.error, "Cannot write", (dir / "report.csv").string()));
        EXPECT_EQ(qvtest::readFile(dir / "report.csv"), "old");
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"report.csv"});
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(HttpSource, AStalledOrDrippingServerTimesOutOnTheDownloadRow)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    // Two bytes: the one that arrives is far from LowSpeedBytes.
    qvtest::writeFile(server.root() / "stall.bin", "xy");
    // Every read short, the body never done.
    qvtest::writeFile(server.root() / "drip.bin", std::string(2000, 'd'));

    // Each saved file is named after the last segment of its path.
    for (const std::string name : {"slow/stall.bin", "drip/drip.bin"}) {
        const std::string file = fs::path(name).filename().string();
        qvtest::TempDir dir;
        writeOldFile(dir / file);
        TestItemRun<THttpSourceThread> run;
        // With 400 ms for both limits, both cases must end well under the 3 s bound checked below.
        run.worker.Timeouts.Response = std::chrono::milliseconds(400);
        run.worker.Timeouts.LowSpeed = std::chrono::milliseconds(400);
        // A test run is set up directly rather than from stored values. It reports on step rows
        // and does not throw.
        run.worker.Setup(dir.path().string(), {}, {}, false, 4, server.url("/" + name));
        const auto started = std::chrono::steady_clock::now();
        run.worker.Execute();

        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << name;
        const std::string error = "The server " + server.address() + " stopped sending.";
        EXPECT_EQ(run.view.lines, (Lines{{2, error}})) << name;
        // The first row is done and the second fails with the same text as the log line, so the
        // stall is charged to the download row.
        EXPECT_EQ(run.view.states, (std::map<int, int>{{0, StepDone}, {1, StepFailed}})) << name;
        EXPECT_EQ(run.view.texts, (std::map<int, std::string>{{1, error}})) << name;
        EXPECT_TRUE(run.view.finished) << name;
        EXPECT_EQ(qvtest::readFile(dir / file), "old") << name;
        EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{file}) << name;
    }
}

TEST(HttpSource, AnAbortEndsAStalledDownload)
{
    HttpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::writeFile(server.root() / "stall.bin", "xy");
    qvtest::TempDir dir;
    writeOldFile(dir / "stall.bin");
    TFileList list;
    HttpSourceRun run(list, httpItem(server.url("/slow/stall.bin"), dir.path().string()));
    // Aborted once the body has begun and stalls, not while still connecting.
    EXPECT_EQ(abortedWhileRunning(
                  run.worker, [&] { run.worker.Execute(); }, [&] { return server.stalling(); }),
              "Aborted");
    // An aborted download also keeps the older read-only file and lists nothing.
    EXPECT_EQ(qvtest::readFile(dir / "stall.bin"), "old");
    EXPECT_EQ(list.Count(), 0);
}

TEST(HttpSource, AFolderThatCannotBeCreatedFailsTheFirstRow)
{
    qvtest::TempDir dir;
    // A plain file named "file" makes "file/in" impossible to create.
    qvtest::writeFile(dir / "file", "");
    const std::string folder = (dir / "file/in").string();
    TestItemRun<THttpSourceThread> run;
    // Port 1 is never contacted: the first row fails before any connection, and the second row is
    // skipped.
    run.worker.Setup(folder, {}, {}, false, 4, "http://127.0.0.1:1/report.csv");
    run.worker.Execute();
    const std::string error = "Folder couldn't be created " + folder;
    EXPECT_EQ(run.view.lines, (Lines{{2, error}}));
    EXPECT_EQ(run.view.states, (std::map<int, int>{{0, StepFailed}, {1, StepSkipped}}));
    EXPECT_EQ(run.view.texts, (std::map<int, std::string>{{0, error}}));
}

} // namespace
