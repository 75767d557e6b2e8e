/*
 * Checks the e-mail action, which attaches every listed file that passes the filename filter to
 * one message and sends it through a stored account to an SMTP server the test runs. ActionRun
 * holds a worker with its view, job and file list; a standalone one has no job and stands for a
 * test run. The fixture starts the server and stores the account in SetUp, and runJob lists In's
 * files, loads the item values and executes, keeping any Exception's text as the run's error.
 * Further tests check how recipient lists are joined, how constants are replaced and what an
 * unknown account does.
 */
#include "items/actions/EmailAction.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "support/EmailAccountRecord.h"
#include "support/NetServerSmtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;

// Job items name the account by this key in their Account value; the test runs below pass either
// this key or the account's Name.
constexpr const char *AccountKey = "SENDINGACCOUNTAA";

struct ActionRun {
    // A standalone run hands the worker no job; attach then joins the worker to the view.
    explicit ActionRun(bool standalone) : worker(standalone ? nullptr : &job)
    {
        attach(worker, view, standalone);
    }

    RecordingView view;
    FakeJob job;
    TEmailActionThread worker;
    TFileList list;
    std::string error;
};

// A.txt, b.txt and c.log in In; an account sending through the SMTP peer.
class EmailActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // why keeps the reason the server failed to start; each test passes it to
        // QVTEST_START_SERVER before using the server.
        why = smtp.start();
        qvtest::storeEmailAccount(AccountKey, {"Name=Sender", "ServerType=1", "OutgoingServer=" + smtp.address(),
                                               "SenderEmailAddress=jobs@example.org",
                                               "SenderDisplayName=Quorvix Jobs"});
        for (const char *name : {"a.txt", "b.txt", "c.log"})
            qvtest::writeFile(in / name, std::string("content of ") + name);
    }

    TStringList values(const std::vector<std::string> &extra = {}) const
    {
        TStringList v;
        for (const char *line : {"Type=10", "To=ops@example.com", "CC=audit@example.com", "BCC=hidden@example.com",
                                 "Subject=Nightly files", "Body=Attached.", "FilterFilenameEnabled=1",
                                 "FilterFilename=*.txt"})
            v.Add(line);
        v.Add(std::string("Account=") + AccountKey);
        for (const std::string &line : extra)
            v.Add(line);
        return v;
    }

    // A job's action over every file of In.
    std::unique_ptr<ActionRun> runJob(const TStringList &itemValues,
                                      const std::function<void(const std::string &)> &onLine = {})
    {
        auto r = std::make_unique<ActionRun>(false);
        // The set sorts the names, so records and lines come in the order a.txt, b.txt, c.log
        // whatever order the directory yields.
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(in))
            names.insert(entry.path().filename().string());
        for (const std::string &name : names)
            r->list.Add(in.string() + "/", name, "");
        r->worker.LoadFromValues(itemValues, {});
        // Set after LoadFromValues, pointing the worker at the run's own list.
        r->worker.FileList = &r->list;
        r->view.onLine = onLine;
        // A failure that ends a job run surfaces as an Exception; its text is kept for the test to
        // compare.
        try {
            r->worker.Execute();
        } catch (const Exception &e) {
            r->error = e.what();
        }
        return r;
    }

    qvtest::SmtpServer smtp;
    std::string why;
    qvtest::TempDir dir;
    const fs::path in = dir / "In";
};

TEST_F(EmailActionTest, SendsOneMessageWithEveryPassingFile)
{
    QVTEST_START_SERVER(why);
    const auto r = runJob(values());

    EXPECT_EQ(r->error, "");
    const std::string folder = in.string() + "/";
    // c.log fails *.txt and is dismissed; the sent line joins To, CC and BCC with semicolons.
    EXPECT_EQ(r->view.lines, (std::vector<std::pair<int, std::string>>{
                                 {LogSuccess, "Added " + folder + "a.txt to e-mail"},
                                 {LogSuccess, "Added " + folder + "b.txt to e-mail"},
                                 {LogDetail, "Dismissed " + folder + "c.log"},
                                 {LogSuccess, "E-mail sent to ops@example.com;audit@example.com;hidden@example.com"},
                             }));
    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mailFrom, "jobs@example.org");
    EXPECT_EQ(received[0].rcptTos,
              (std::vector<std::string>{"ops@example.com", "audit@example.com", "hidden@example.com"}));
    // The BCC address is among the envelope recipients but nowhere in the message text.
    EXPECT_EQ(received[0].data.find("hidden@example.com"), std::string::npos);

    qvtest::TempDir saved;
    // ParseMailMessage stores each attachment under saved, where StoredPathName points.
    const TMailMessage message = ParseMailMessage(received[0].data, saved.path());
    EXPECT_EQ(message.From, (TMailAddress{"Quorvix Jobs", "jobs@example.org"}));
    EXPECT_EQ(message.Subject, "Nightly files");
    std::vector<std::string> attachments;
    for (const TMailPart &part : message.Parts)
        if (part.Kind == TMailPartKind::Attachment)
            attachments.push_back(part.FileName + ": " + qvtest::readFile(part.StoredPathName));
    EXPECT_EQ(attachments, (std::vector<std::string>{"a.txt: content of a.txt", "b.txt: content of b.txt"}));
    // The files and the list stay as they were.
    EXPECT_EQ(listed(r->list).size(), 3u);
    EXPECT_TRUE(fs::exists(in / "a.txt"));
}

TEST_F(EmailActionTest, TestRunShowsRowsAndResultColumns)
{
    QVTEST_START_SERVER(why);
    ActionRun r(true);
    // Setup gets the folder, the filter values and the account by its Name, with one To address, a
    // subject and a body.
    r.worker.Setup(in.string(), {"FilterFilenameEnabled=1", "FilterFilename=a.txt"}, {}, 10, false, false, false,
                   {"Sender", "ops@example.com", "", "", "s", "b", false});
    r.worker.Execute();

    EXPECT_EQ(r.view.states, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    ASSERT_NE(r.worker.FileList, nullptr);
    ASSERT_EQ(r.worker.FileList->Count(), 1);
    const TFileRecord &record = *r.worker.FileList->Records(0);
    EXPECT_EQ(record.Values("Account"), "Sender");
    EXPECT_EQ(record.Values("Recipients"), "ops@example.com");
    EXPECT_EQ(record.Values("ExecutionResult"), "1");
    // A test run sends a real message too.
    EXPECT_EQ(smtp.messages().size(), 1u);
}

TEST_F(EmailActionTest, AFileGoneBeforeSendingFailsTheSending)
{
    QVTEST_START_SERVER(why);
    // Called for each logged line: b.txt is removed just after it was added, so the file is gone
    // when the message is built and sent.
    const auto removeB = [&](const std::string &line) {
        if (line.find("b.txt to e-mail") != std::string::npos)
            fs::remove(in / "b.txt");
    };
    const auto job = runJob(values(), removeB);
    EXPECT_NE(job->error.find((in / "b.txt").string()), std::string::npos) << job->error;
    // The error names the missing file and stays on a single line.
    EXPECT_EQ(job->error.find('\n'), std::string::npos);

    // Put back for the test run, whose view removes it again the same way.
    qvtest::writeFile(in / "b.txt", "back");
    ActionRun r(true);
    r.view.onLine = removeB;
    r.worker.Setup(in.string(), {"FilterFilenameEnabled=1", "FilterFilename=*.txt"}, {}, 10, false, false, false,
                   {AccountKey, "ops@example.com", "", "", "s", "b", false});
    r.worker.Execute();
    EXPECT_EQ(r.view.states[3], StepFailed);
    EXPECT_EQ(r.view.lines.back().first, LogError);
    // The failed step's text becomes the tail of the error line, after the recipients.
    EXPECT_EQ(r.view.lines.back().second, "Failed to send e-mail to ops@example.com " + r.view.texts[3]);
    EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(EmailActionTest, NoFilesSendsOnlyWhenAllowed)
{
    QVTEST_START_SERVER(why);
    // With SendOnlyWithAttachments set and a filter nothing matches, nothing is sent and the run
    // still ends without error.
    TStringList noMatch = values({"SendOnlyWithAttachments=1"});
    noMatch.SetValue("FilterFilename", "*.none");
    const auto quiet = runJob(noMatch);
    EXPECT_EQ(quiet->error, "");
    EXPECT_EQ(quiet->view.lines.back(),
              (std::pair<int, std::string>{LogDetail, "E-mail not sent due to no files attached"}));
    EXPECT_TRUE(smtp.messages().empty());

    noMatch.SetValue("SendOnlyWithAttachments", "0");
    const auto sent = runJob(noMatch);
    EXPECT_EQ(sent->error, "");
    ASSERT_EQ(smtp.messages().size(), 1u);
    // With the flag off the message goes out without any attachment part.
    EXPECT_EQ(smtp.messages()[0].data.find("attachment"), std::string::npos);
}

TEST(EmailActionRecipients, JoinTheFilledListsWithSemicolons)
{
    struct Case {
        std::string to, cc, bcc, text;
    };
    // Empty lists are left out without stray semicolons; within one list, an entry with a name in
    // angle brackets is reduced to its address, and the list's addresses are joined by a comma and
    // a space.
    const Case cases[] = {
        {"a@x.org", "b@x.org", "c@x.org", "a@x.org;b@x.org;c@x.org"},
        {"", "b@x.org", "", "b@x.org"},
        {"", "", "c@x.org", "c@x.org"},
        {"a@x.org; Ann <ann@x.org>", "", "c@x.org", "a@x.org, ann@x.org;c@x.org"},
    };
    for (const Case &c : cases) {
        ActionRun r(false);
        r.worker.LoadFromValues({"Type=10", "To=" + c.to, "CC=" + c.cc, "BCC=" + c.bcc}, {});
        EXPECT_EQ(r.worker.RecipientsText, c.text);
    }
}

TEST(EmailActionRecipients, TakeConstants)
{
    ActionRun r(false);
    // The constant TO replaces %const_TO% in both the recipients and the subject.
    r.worker.LoadFromValues({"Type=10", "To=%const_TO%", "Subject=Files of %const_TO%"}, {"TO=ops@example.com"});
    EXPECT_EQ(r.worker.RecipientsText, "ops@example.com");
    EXPECT_EQ(r.worker.Message.Subject, "Files of ops@example.com");
}

TEST(EmailActionAccount, UnknownAccountSkipsTheWalkAndTheSending)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "a.txt", "a");
    ActionRun r(true);
    r.worker.Setup(dir.path().string(), {}, {}, 10, false, false, false,
                   {"Nobody", "ops@example.com", "", "", "", "", false});
    r.worker.Execute();
    // A test run fails the first step with the unknown account's text and gives the three later
    // steps another state, so neither the walk nor the sending runs.
    EXPECT_EQ(r.view.states, (std::map<int, int>{{0, 2}, {1, 5}, {2, 5}, {3, 5}}));
    EXPECT_EQ(r.view.texts[0], "Unknown e-mail account Nobody");

    ActionRun job(false);
    job.worker.LoadFromValues({"Type=10", "Account=Nobody", "To=ops@example.com"}, {});
    TFileList list;
    job.worker.FileList = &list;
    // A job run with the same account ends with an Exception instead.
    EXPECT_THROW(job.worker.Execute(), Exception);
}

} // namespace
