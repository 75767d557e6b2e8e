/*
 * Tests the ftp upload action against a local test server whose login folder is home/bob. The
 * fixture lists local files with their subfolders into a TFileList and runs the action as a job
 * item, returning the job's major error text. Tests check the remote tree, the log lines and
 * per-file minor errors. They also check that the Path value is normalised below the login folder,
 * and which step a test run marks as failed.
 */
#include "items/actions/FtpAction.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "support/FtpAccountRecord.h"
#include "support/NetServerFtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

using namespace qv;
using namespace itemtest;
using qvtest::FtpServer;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

// The key goes into the job's Account value; log lines and file records show the name instead.
const std::string AccountKey = "FTPACTIONACCOUNT";
const std::string AccountName = "Upload ftp";

class FtpActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // home and the stored account both come from the server, so they follow its start.
        QVTEST_START_SERVER(server.start());
        home = server.root() / "home/bob";
        qvtest::storeFtpAccount(AccountKey, AccountName, server, true);
    }

    // A local file listed with its subfolder, as a source would list it.
    void listFile(const std::string &subfolder, const std::string &name, const std::string &content)
    {
        // An empty subfolder puts the file straight in In; "a#b/50%" gives In/a#b/50%, and that
        // same text is the record's subfolder.
        const fs::path folder = subfolder.empty() ? in : in / subfolder;
        qvtest::writeFile(folder / name, content);
        list.Add(folder.string() + "/", name, subfolder);
    }

    // The action over list as a job's item, with values winning over the
    // defaults; the job's major error, empty when none.
    std::string runJob(const TStringList &values = {})
    {
        TStringList all = values;
        // These are appended after the caller's values; AJobStopsAtAnUnknownAccount relies on an
        // earlier Account= taking precedence over this one.
        all.AddStrings({"Type=11", "Account=" + AccountKey});
        // Each call replaces the previous run, so looping tests inspect only the latest view and
        // worker.
        run = std::make_unique<JobItemRun<TFtpActionThread>>(list, all);
        // Only an Exception becomes the returned error; any other type propagates and fails the
        // test.
        try {
            run->worker.Execute();
        } catch (const Exception &e) {
            return e.what();
        }
        return "";
    }

    FtpServer server;
    fs::path home; // the login folder as a local path
    qvtest::TempDir dir;
    // dir is declared before in, and members initialise in declaration order, so in can be derived
    // from it.
    const fs::path in = dir / "In";
    TFileList list;
    std::unique_ptr<JobItemRun<TFtpActionThread>> run;
};

// The parameter is the account's passive flag: each test runs once passive and once active.
class FtpActionModes : public FtpActionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpActionModes, UploadsATreeIntoMissingFoldersUnderTheNamesGiven)
{
    // Overrides the passive flag that SetUp stored with this instance's parameter.
    qvtest::storeFtpAccount(AccountKey, AccountName, server, GetParam());
    listFile("", "top.txt", "top");
    // Names with #, %, ?, leading spaces and non-ASCII letters must arrive on the server under
    // exactly these names.
    listFile("a#b/50%", "a#b.txt", "1");
    listFile("a#b/50%", "50%.txt", "2");
    listFile("q?", "q?.txt", "3");
    listFile(" lead/ü", " lead.txt", "4");
    listFile(" lead/ü", "ü.txt", "5");
    // up/new does not exist yet; the run must create both levels and every listed subfolder
    // beneath them.
    EXPECT_EQ(runJob({"Path=up/new/"}), "");
    EXPECT_EQ(qvtest::fileTree(home / "up/new"), (Tree{{"top.txt", "top"},
                                           {"a#b/50%/a#b.txt", "1"},
                                           {"a#b/50%/50%.txt", "2"},
                                           {"q?/q?.txt", "3"},
                                           {" lead/ü/ lead.txt", "4"},
                                           {" lead/ü/ü.txt", "5"}}));
    // Each line names the account and the remote folder, with the file's subfolder appended, e.g.
    // " /home/bob/up/new/a#b/50%/".
    const std::string to = " to " + AccountName + " /home/bob/up/new/";
    EXPECT_EQ(run->view.lineTexts(), (Lines{
                                         "Uploaded " + (in / "top.txt").string() + to,
                                         "Uploaded " + (in / "a#b/50%/a#b.txt").string() + to + "a#b/50%/",
                                         "Uploaded " + (in / "a#b/50%/50%.txt").string() + to + "a#b/50%/",
                                         "Uploaded " + (in / "q?/q?.txt").string() + to + "q?/",
                                         "Uploaded " + (in / " lead/ü/ lead.txt").string() + to + " lead/ü/",
                                         "Uploaded " + (in / " lead/ü/ü.txt").string() + to + " lead/ü/",
                                     }));
    EXPECT_FALSE(run->job.minorError);
    // Files and list stay as they were.
    EXPECT_EQ(listed(list).size(), 6u);
    EXPECT_EQ(qvtest::readFile(in / "top.txt"), "top");
}

// Names the instances Passive and Active instead of by parameter index.
INSTANTIATE_TEST_SUITE_P(Transfer, FtpActionModes, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Passive" : "Active"; });

TEST_F(FtpActionTest, TheRemoteFolderIsAlwaysBelowTheLoginFolder)
{
    struct Case {
        const char *path;
        const char *remoteFolder;
    };
    // Empty, doubled slashes, "." and ".." collapse; x/./y/../z becomes x/z, and the folder always
    // ends with a slash.
    const Case cases[] = {
        {"", "/home/bob/"},
        {"/lead", "/home/bob/lead/"}, // a leading "/" does not lead to the server root
        {"a//b/", "/home/bob/a/b/"},
        {"x/./y/../z", "/home/bob/x/z/"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runJob({std::string("Path=") + c.path}), "") << c.path;
        EXPECT_EQ(run->worker.RemoteFolder, c.remoteFolder) << c.path;
        // relative_path drops the leading slash so the remote folder maps into the server's root
        // on disk.
        EXPECT_TRUE(fs::is_directory(server.root() / fs::path(c.remoteFolder).relative_path())) << c.path;
    }
    EXPECT_FALSE(fs::exists(server.root() / "lead"));
}

TEST_F(FtpActionTest, ReplacesRemoteFilesTheLaterUploadWinning)
{
    // The old remote file is longer than either upload, so any leftover tail would show in the
    // final content.
    qvtest::writeFile(home / "x.txt", "old and longer");
    for (const char *folder : {"one", "two"}) {
        qvtest::writeFile(dir / folder / "x.txt", folder);
        // Both files share name and empty subfolder, so both target /home/bob/x.txt; the one
        // listed last, from "two", must remain.
        list.Add((dir / folder).string() + "/", "x.txt", "");
    }
    EXPECT_EQ(runJob(), "");
    EXPECT_EQ(qvtest::readFile(home / "x.txt"), "two");
}

TEST_F(FtpActionTest, AFileThatCannotGoIsAnErrorOfItsOwn)
{
    // The line break in this name makes only its own upload fail; the log shows it escaped as \n.
    listFile("", "bad\nname.txt", "bad");
    listFile("", "good.txt", "good");
    listFile("sub", "x.txt", "x");
    // A plain file named sub blocks that folder, so x.txt fails while good.txt still uploads.
    qvtest::writeFile(home / "sub", "a file where the folder should be");
    EXPECT_EQ(runJob(), "");
    // Per-file failures set the minor error while the major error stays empty.
    EXPECT_TRUE(run->job.minorError);
    EXPECT_EQ(qvtest::readFile(home / "good.txt"), "good");
    const Lines lines = run->view.lineTexts();
    ASSERT_EQ(lines.size(), 3u);
    // Only the start is fixed; the server's reason follows after the trailing space.
    EXPECT_TRUE(lines[0].starts_with("Failed to upload " + in.string() + "/bad\\nname.txt to " + AccountName +
                                     " /home/bob/ "))
        << lines[0];
    EXPECT_EQ(lines[1], "Uploaded " + (in / "good.txt").string() + " to " + AccountName + " /home/bob/");
    EXPECT_TRUE(lines[2].starts_with("Failed to upload " + (in / "sub/x.txt").string() + " to " + AccountName +
                                     " /home/bob/sub/ "))
        << lines[2];
}

TEST_F(FtpActionTest, ATestRunRecordsWhereEachFileWent)
{
    qvtest::writeFile(in / "a.txt", "a");
    qvtest::writeFile(in / "sub/b.txt", "b");
    TestItemRun<TFtpActionThread> test;
    test.worker.Setup(in.string(), {}, {}, 11, true, true, false, AccountKey, "up");
    test.worker.Execute();
    // All six steps, 0 to 5, end in state 1; in the next test a failing step holds 2 and every
    // later one 5.
    EXPECT_EQ(test.view.states, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(qvtest::fileTree(home / "up"), (Tree{{"a.txt", "a"}, {"sub/b.txt", "b"}}));
    ASSERT_NE(test.worker.FileList, nullptr);
    std::map<std::string, std::string> wentTo;
    // In a test run the worker builds its own FileList; each record carries the account name,
    // result 1 and its remote folder.
    for (int i = 0; i < test.worker.FileList->Count(); ++i) {
        const TFileRecord &record = *test.worker.FileList->Records(i);
        EXPECT_EQ(record.Values("Account"), AccountName);
        EXPECT_EQ(record.Values("ExecutionResult"), "1");
        wentTo[record.Values("Name")] = record.Values("RemoteFolder");
    }
    EXPECT_EQ(wentTo, (std::map<std::string, std::string>{{"a.txt", "/home/bob/up/"}, {"b.txt", "/home/bob/up/sub/"}}));
}

TEST_F(FtpActionTest, ATestRunStopsOnTheRowThatFailed)
{
    qvtest::writeFile(in / "a.txt", "a");
    // A file named file blocks the remote path file/sub.
    qvtest::writeFile(home / "file", "a file where the folder should be");
    qvtest::storeFtpAccount("FTPWRONGPASSWORD", "Wrong", server.address(), FtpServer::User, "nope", true);
    struct Case {
        std::string account, path;
        std::map<int, int> states;
    };
    // The failing step follows the cause: an unknown account fails step 0, a wrong password step
    // 1, an unusable path step 2.
    const Case cases[] = {
        {"No such", "", {{0, 2}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {"Wrong", "", {{0, 1}, {1, 2}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {AccountKey, "file/sub", {{0, 1}, {1, 1}, {2, 2}, {3, 5}, {4, 5}, {5, 5}}},
    };
    for (const Case &c : cases) {
        TestItemRun<TFtpActionThread> test;
        test.worker.Setup(in.string(), {}, {}, 11, false, false, false, c.account, c.path);
        test.worker.Execute();
        EXPECT_EQ(test.view.states, c.states) << c.account << " " << c.path;
        EXPECT_TRUE(test.view.finished);
    }
    // No case uploaded anything: only the blocking file remains in the login folder.
    EXPECT_EQ(qvtest::fileTree(home), (Tree{{"file", "a file where the folder should be"}}));
}

// A test run says which step a failure belongs to; the disconnect fails here
// by an abort that comes as it starts.
TEST_F(FtpActionTest, ATestRunNamesAFailedDisconnect)
{
    // Terminates the worker the moment step 5 starts running, so the disconnect itself meets the
    // abort.
    struct AbortAtDisconnect : RecordingView {
        TFtpActionThread *worker = nullptr;
        void SetStepState(int step, TStepState state) override
        {
            RecordingView::SetStepState(step, state);
            if (step == 5 && state == StepRunning)
                worker->Terminate();
        }
    };
    qvtest::writeFile(in / "a.txt", "a");
    AbortAtDisconnect view;
    TFtpActionThread worker(nullptr);
    view.worker = &worker;
    attach(worker, view, true);
    worker.Setup(in.string(), {}, {}, 11, false, false, false, AccountKey, "");
    worker.Execute();
    // The abort text is appended to the disconnect failure line and also becomes step 5's text.
    EXPECT_EQ(view.lines.back(), (std::pair<int, std::string>{LogError, "Failed to disconnect from ftp Aborted"}));
    EXPECT_EQ(view.states[5], StepFailed);
    EXPECT_EQ(view.texts[5], "Aborted");
}

TEST_F(FtpActionTest, AJobStopsAtAnUnknownAccount)
{
    listFile("", "a.txt", "a");
    // The unknown account ends the job as its major error.
    EXPECT_EQ(runJob({"Account=No such"}), "Unknown ftp account No such");
}

} // namespace
