// Jobs that upload a folder by FTP and fetch it back in a follow-up job, run
// as cron runs them, against a local FTP server.
#include "QuorvixRunner.h"

#include "support/FtpAccountRecord.h"
#include "support/NetServerFtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using qv::TStringList;
using qvtest::logHasLine;
namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

const std::string Upload = "FTPUPLOADJOBAAAA";
const std::string Fetch = "FTPFETCHJOBAAAAA";
const std::string Account = "FTPJOBACCOUNTAAA";

TEST(FtpJob, WhatOneJobUploadsTheFollowUpFetchesBackByteForByte)
{
    qvtest::FtpServer server;
    QVTEST_START_SERVER(server.start());
    qvtest::storeFtpAccount(Account, "Job ftp", server, true);
    qvtest::TempDir dir;
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(i * 7 % 256); // every byte value, CR LF pairs and NULs: no text-mode transfer
    const Tree files{{"plain.txt", "line\r\nline\n"}, {"a#b/50%.bin", binary}, {"ü/ lead", ""}};
    for (const auto &[path, content] : files)
        qvtest::writeFile(dir / "In" / path, content);

    qvtest::storeJob(Upload, {"Name=Upload", "ExecuteOne=1", "ExecuteOneJob=" + Fetch},
                     {TStringList{"Type=1", "Path=" + (dir / "In").string(), "IncludeSubfolders=1",
                                  "KeepFolderStructure=1", "KeepRootFolder=0"}},
                     {TStringList{"Type=11", "Account=" + Account, "Path=drop"}});
    // The account by its name this time.
    qvtest::storeJob(Fetch, {"Name=Fetch"},
                     {TStringList{"Type=3", "Account=Job ftp", "Path=drop", "IncludeSubfolders=1",
                                  "KeepFolderStructure=1", "KeepRootFolder=0", "DeleteSource=1",
                                  "DownloadFolder=" + (dir / "Down").string()}},
                     {TStringList{"Type=0", "Path=" + (dir / "Out").string() + "/"}});
    qvtest::runJob(Upload);

    EXPECT_EQ(qvtest::loadJob(Upload).Values("LastExecutionResult"), "Success");
    EXPECT_EQ(qvtest::loadJob(Fetch).Values("LastExecutionResult"), "Success");
    EXPECT_EQ(qvtest::fileTree(dir / "Out"), files);
    EXPECT_EQ(qvtest::fileTree(dir / "Down"), files);
    // Fetched means gone from the server; the folders stay.
    EXPECT_EQ(qvtest::fileTree(server.root()), Tree{});
    EXPECT_TRUE(fs::is_directory(server.root() / "home/bob/drop/a#b"));
    EXPECT_TRUE(logHasLine(Upload, "Uploaded " + (dir / "In/plain.txt").string() + " to Job ftp /home/bob/drop/"));
    EXPECT_TRUE(logHasLine(Fetch, "Connected to ftp Job ftp"));
    EXPECT_TRUE(logHasLine(Fetch, "Deleted /home/bob/drop/a#b/50%.bin"));
}

// The server keeps only the first part of the upload and still says 226:
// the job logs the file as failed, and the remote file keeps its old
// content, with nothing left beside it.
TEST(FtpJob, AnUploadCutShortFailsItsFileAndKeepsTheRemoteOne)
{
    qvtest::FtpServer server;
    QVTEST_START_SERVER(server.start({.cutUploadsAfter = 50000}));
    qvtest::storeFtpAccount(Account, "Job ftp", server, true);
    const fs::path remote = server.root() / "home/bob/up/f.bin";
    qvtest::writeFile(remote, std::string(1 << 20, 'o'));
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "In/f.bin", std::string(200000, 'n'));

    qvtest::storeJob(Upload, {"Name=Upload", "LogLevel=2"}, {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=11", "Account=" + Account, "Path=up"}});
    qvtest::runJob(Upload, 2);

    EXPECT_TRUE(qvtest::readFile(remote) == std::string(1 << 20, 'o'));
    EXPECT_EQ(qvtest::fileTree(remote.parent_path()).size(), 1u);
    EXPECT_TRUE(logHasLine(Upload, "ERROR! Failed to upload " + (dir / "In/f.bin").string() + " to Job ftp /home/bob/up/ " +
                                       "The server " + server.address() + " stored 50000 bytes of f.bin, not 200000."));
}

TEST(FtpJob, AnUnknownAccountEndsTheRun)
{
    qvtest::TempDir dir;
    qvtest::storeJob(Upload, {"Name=Upload"}, {},
                     {TStringList{"Type=11", "Account=Nobody", "Path=drop"}});
    qvtest::storeJob(Fetch, {"Name=Fetch"},
                     {TStringList{"Type=3", "Account=Nobody", "DownloadFolder=" + (dir / "Down").string()}});
    for (const std::string &key : {Upload, Fetch}) {
        qvtest::runJob(key, 1);
        EXPECT_EQ(qvtest::loadJob(key).Values("LastExecutionResult"), "Unknown ftp account Nobody") << key;
    }
}

} // namespace
