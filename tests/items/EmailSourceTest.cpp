/*
 * Checks the e-mail source, which logs in to an account's incoming server over POP3 or IMAP and
 * walks its messages newest first. It selects them by status, sender, subject and body, saves the
 * attachments that pass the filename filter into the download folder as listed records, and can
 * delete from the server the messages whose files were saved. mail builds multipart test messages;
 * MailRunTest stores the account, points TMPDIR at a per-test folder and, after every run, checks
 * that the run's private folder there is gone. EmailSourceTest runs against a mail server of the
 * test for both protocols, EmailSourceScriptedTest against a scripted one that stalls, drips or
 * drops at a chosen command.
 */
#include "items/sources/EmailSource.h"

#include "ItemTestSupport.h"
#include "framework/mail/MailMessage.h"
#include "platform/Exception.h"
#include "platform/net/MailSession.h"
#include "support/EmailAccountRecord.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerScriptedMail.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Protocol = qvtest::DovecotServer::Protocol;

constexpr const char *AccountKey = "MAILACCOUNTKEYAA";
// Each message's Date header unless a test passes another; the file-date check rebuilds the same
// time with timegm.
constexpr const char *Date = "Mon, 07 Dec 2026 10:00:00 +0000";

struct Attachment {
    std::string disposition; // the Content-Disposition parameters, e.g. filename="a.txt"
    std::string content;
};

// The name goes inside quotes as the filename parameter, so an empty name still gives filename="".
Attachment named(const std::string &name, const std::string &content = "content")
{
    return {"filename=\"" + name + "\"", content};
}

// Parts are joined with CRLF under the boundary b0: a text/plain "Hello." part, which the body
// filters match against, then one attachment part per entry. An empty date drops the Date header
// and an empty disposition leaves a bare "attachment".
std::string mail(const std::string &subject, const std::vector<Attachment> &attachments = {},
                 const std::string &date = Date)
{
    std::string text = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject + "\r\n";
    if (!date.empty())
        text += "Date: " + date + "\r\n";
    text += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
            "--b0\r\nContent-Type: text/plain\r\n\r\nHello.\r\n";
    for (const Attachment &a : attachments)
        text += "--b0\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment" +
                (a.disposition.empty() ? std::string() : "; " + a.disposition) + "\r\n\r\n" + a.content + "\r\n";
    return text + "--b0--\r\n";
}

// One run of the source, in a job or as a test run, with what it reported.
struct SourceRun {
    explicit SourceRun(bool standalone) : worker(standalone ? nullptr : &job)
    {
        attach(worker, view, standalone);
        // Short limits, so a hung server fails a run within seconds; run replaces them when the
        // fixture's timeouts is set.
        worker.Timeouts = {std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(5)};
    }

    RecordingView view;
    FakeJob job;
    TEmailSourceThread worker;
    TFileList list;
    std::string error; // the job run's major error

    std::vector<std::string> linesStartingWith(const std::string &prefix) const
    {
        std::vector<std::string> found;
        // rfind from position 0 matches only at the start, so this keeps the lines that begin with
        // prefix.
        for (const std::string &line : view.lineTexts())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
};

std::string subjectOf(const std::string &header)
{
    const auto at = header.find("Subject: ");
    // The subject runs from after the nine characters of "Subject: " up to the next CRLF.
    return header.substr(at + 9, header.find("\r\n", at) - at - 9);
}

std::time_t mtimeOf(const fs::path &file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mtime;
}

// Runs of the source against a mail server of the test, whose account it
// stores; the run's private folder is made in tmp, so the tests see it go.
class MailRunTest : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override
    {
        // Pointing TMPDIR here makes the worker create its private folder in tmp, where run checks
        // it was removed; TearDown puts back the earlier value or unsets it.
        fs::create_directories(tmp);
        if (const char *old = std::getenv("TMPDIR"))
            oldTmp = old;
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }

    void TearDown() override
    {
        if (oldTmp)
            ::setenv("TMPDIR", oldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    bool imap() const { return GetParam() == Protocol::Imap; }

    void storeAccount(const std::string &incomingServer)
    {
        qvtest::storeEmailAccount(AccountKey, {"Name=Mail", "IncomingServer=" + incomingServer,
                                               "IncomingUsername=bob", "IncomingPassword=s3cret",
                                               std::string("ServerType=") + (imap() ? "2" : "1")});
    }

    TStringList values(const std::vector<std::string> &extra = {}) const
    {
        TStringList v;
        for (const std::string &line : {std::string("Type=2"), std::string("Account=") + AccountKey,
                                        std::string("Path=INBOX"), "DownloadFolder=" + down.string()})
            v.Add(line);
        for (const std::string &line : extra)
            v.Add(line);
        return v;
    }

    std::unique_ptr<SourceRun> run(const TStringList &itemValues, bool standalone = false,
                                   const std::function<void(SourceRun &, const std::string &)> &onLine = {})
    {
        auto r = std::make_unique<SourceRun>(standalone);
        r->worker.LoadFromValues(itemValues, {});
        if (timeouts)
            r->worker.Timeouts = *timeouts;
        if (!standalone)
            r->worker.FileList = &r->list;
        if (onLine)
            r->view.onLine = [&r = *r, onLine](const std::string &line) { onLine(r, line); };
        try {
            r->worker.Execute();
        } catch (const Exception &e) {
            r->error = e.what();
        }
        // Whatever ended the run, its private folder is gone.
        EXPECT_TRUE(fs::is_empty(tmp)) << "left in the temporary folder";
        return r;
    }

    std::vector<std::string> downloaded() const
    {
        std::vector<std::string> names;
        // A run that saved nothing may not have made the folder; the names are sorted so tests can
        // compare whole lists.
        if (fs::exists(down))
            for (const auto &entry : fs::directory_iterator(down))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // When set, in place of the runs' usual limits.
    std::optional<NetTimeouts> timeouts;
    qvtest::TempDir dir;
    const fs::path down = dir / "Down";
    const fs::path tmp = dir / "tmp";
    std::optional<std::string> oldTmp;
};

class EmailSourceTest : public MailRunTest {
protected:
    void SetUp() override
    {
        MailRunTest::SetUp();
        // The account is stored only when the server started; otherwise why keeps the reason.
        why = server.start(GetParam());
        if (why.empty())
            storeAccount(server.address());
    }

    // The subjects of the messages on the server, oldest first.
    std::vector<std::string> subjectsOnServer()
    {
        // A separate session, so the count shows only what the run left committed on the server.
        auto session = OpenMailSession(imap() ? MailProtocol::Imap : MailProtocol::Pop3,
                                       {server.address(), qvtest::DovecotServer::User,
                                        qvtest::DovecotServer::Password});
        if (imap())
            session->SelectMailbox("INBOX", true);
        std::vector<std::string> subjects;
        // Messages are numbered from 1 on both protocols.
        for (int i = 1; i <= session->MessageCount(); ++i)
            subjects.push_back(subjectOf(session->Header(i).Text));
        session->Logout();
        return subjects;
    }

    qvtest::DovecotServer server;
    std::string why;
};

std::string protocolName(const ::testing::TestParamInfo<Protocol> &info)
{
    return info.param == Protocol::Pop3 ? "Pop3" : "Imap";
}

// What only IMAP has: read status, mailboxes, other sessions at the same time.
class EmailSourceImapTest : public EmailSourceTest {};

INSTANTIATE_TEST_SUITE_P(Protocols, EmailSourceTest, ::testing::Values(Protocol::Pop3, Protocol::Imap),
                         protocolName);
INSTANTIATE_TEST_SUITE_P(Imap, EmailSourceImapTest, ::testing::Values(Protocol::Imap), protocolName);

void seedFive(qvtest::DovecotServer &server)
{
    // one and three carry the "S" flag, and three has no attachment; the other three are unread.
    server.addMessage(mail("one", {named("1.txt")}), "S");
    server.addMessage(mail("two", {named("2.txt")}));
    server.addMessage(mail("three"), "S");
    server.addMessage(mail("four", {named("4.txt")}));
    server.addMessage(mail("five", {named("5.txt")}));
}

TEST_P(EmailSourceTest, WalksFromTheNewestMessageAndCountsInTheRow)
{
    QVTEST_START_SERVER(why);
    seedFive(server);

    // Unread only: IMAP reads the seen flag, POP3 has none and takes all.
    const auto r = run(values({"StatusEnabled=1", "Status=1"}), true);

    EXPECT_EQ(r->view.states, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    std::vector<std::string> rowTexts;
    for (const auto &[step, text] : r->view.textHistory)
        if (step == 3)
            rowTexts.push_back(text);
    // Step 3's text counts the messages walked, out of all five.
    EXPECT_EQ(rowTexts, (std::vector<std::string>{"1/5", "2/5", "3/5", "4/5", "5/5"}));

    const std::string five = TEmailSourceThread::DescribeMessage(ParseMailMessage(mail("five"), tmp.string()));
    const std::vector<std::string> scanned = r->linesStartingWith("Scanning ");
    ASSERT_FALSE(scanned.empty());
    // The first message scanned is five, the newest.
    EXPECT_EQ(scanned.front(), "Scanning " + five);
    EXPECT_EQ(r->view.lineTexts().front(), "Connected to incoming server Mail");
    EXPECT_EQ(r->view.lineTexts().back(), "Disconnected from incoming server Mail");

    if (imap()) {
        // Unread are two, four and five; one and three are dismissed as read.
        EXPECT_EQ(downloaded(), (std::vector<std::string>{"2.txt", "4.txt", "5.txt"}));
        EXPECT_EQ(r->linesStartingWith("Dismissed \"").size(), 2u);
        // Reading a whole message marks it seen; the headers of the others did not.
        EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{"S", "S", "S", "S", "S"}));
    } else {
        // POP3 takes all five; three has nothing to save.
        EXPECT_EQ(downloaded(), (std::vector<std::string>{"1.txt", "2.txt", "4.txt", "5.txt"}));
    }
    // Without DeleteSource every message stays.
    EXPECT_EQ(subjectsOnServer().size(), 5u);
}

TEST_P(EmailSourceImapTest, ReadOnlyStatusLeavesUnreadMessagesUnread)
{
    QVTEST_START_SERVER(why);
    seedFive(server);

    const auto r = run(values({"StatusEnabled=1", "Status=2"}));

    EXPECT_EQ(r->error, "");
    // Only the seen messages pass; one has 1.txt, three has no attachment, and no flag changes.
    EXPECT_EQ(downloaded(), (std::vector<std::string>{"1.txt"}));
    EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{"S", "", "S", "", ""}));
}

TEST_P(EmailSourceTest, SenderSubjectAndBodyTestsSelectMessages)
{
    QVTEST_START_SERVER(why);
    server.addMessage(mail("Invoice 7", {named("seven.txt")}));
    server.addMessage(mail("Report", {named("report.txt")}));
    server.addMessage(mail("invoice 8", {named("eight.txt")}));

    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> files;
    };
    // Matching ignores case unless SubjectCaseSensitive is set, so invoice* takes both invoices
    // and the sensitive case only "invoice 8". The sender's domain differs, so *@example.com
    // selects nothing; an empty Sender pattern selects all, and every body is "Hello.".
    const Case cases[] = {
        {{"SubjectEnabled=1", "Subject=invoice*"}, {"eight.txt", "seven.txt"}},
        {{"SubjectEnabled=1", "Subject=invoice*", "SubjectCaseSensitive=1"}, {"eight.txt"}},
        {{"SubjectEnabled=1", "Subject=^Rep", "SubjectRegex=1"}, {"report.txt"}},
        {{"SenderEnabled=1", "Sender=*@example.com"}, {}},
        {{"SenderEnabled=1", "Sender="}, {"eight.txt", "report.txt", "seven.txt"}},
        {{"BodyEnabled=1", "Body=*ello*"}, {"eight.txt", "report.txt", "seven.txt"}},
        {{"BodyEnabled=1", "Body=goodbye"}, {}},
    };
    for (const Case &c : cases) {
        // Cleared per case so downloaded() lists this case's files only.
        fs::remove_all(down);
        const auto r = run(values(c.settings));
        EXPECT_EQ(r->error, "");
        // Failing cases are told apart by their second setting.
        EXPECT_EQ(downloaded(), c.files) << c.settings[1];
    }
}

TEST_P(EmailSourceTest, AttachmentNamesNeverLeaveTheDownloadFolder)
{
    QVTEST_START_SERVER(why);
    server.addMessage(mail("names", {
                                        {"filename*=UTF-8''%C3%9Cbersicht%20M%C3%A4rz.txt", "u"},
                                        named("../../evil.txt", "up"),
                                        named("C:\\\\x\\\\evil.txt", "drive"),
                                        named("", "empty"),
                                        named("..", "dots"),
                                        named("a.txt", "first"),
                                        named("a.txt", "second"),
                                    }));
    server.addMessage(mail("undated", {named("undated.txt")}, ""));
    fs::create_directories(down);
    qvtest::writeFile(down / "a.txt", "from an earlier run");

    const std::time_t before = std::time(nullptr);
    const auto r = run(values());

    EXPECT_EQ(r->error, "");
    // The path parts of ../../evil.txt and of the backslash drive path are dropped, leaving
    // evil.txt and then evil (2).txt; the empty name and ".." become "attachment" and "attachment
    // (2)". A name repeated within the run gets " (2)" before its extension, while a file left by
    // an earlier run is replaced, as a.txt's content shows.
    EXPECT_EQ(downloaded(), (std::vector<std::string>{"a (2).txt", "a.txt", "attachment", "attachment (2)",
                                                      "evil (2).txt", "evil.txt", "undated.txt",
                                                      "Übersicht März.txt"}));
    EXPECT_EQ(qvtest::readFile(down / "a.txt"), "first");
    EXPECT_EQ(qvtest::readFile(down / "a (2).txt"), "second");
    EXPECT_EQ(qvtest::readFile(down / "evil.txt"), "up");
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    // Neither dir nor its parent got a file from the ../ name.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil.txt"));
    // Every saved file becomes a record, eight in all.
    EXPECT_EQ(listed(r->list).size(), 8u);

    // The file date is the message's, or the time of saving without one.
    std::tm sent{};
    // tm_year counts from 1900 and tm_mon from zero; timegm reads the fields as UTC, matching the
    // +0000 zone of Date.
    sent.tm_year = 2026 - 1900;
    sent.tm_mon = 11;
    sent.tm_mday = 7;
    sent.tm_hour = 10;
    EXPECT_EQ(mtimeOf(down / "a.txt"), timegm(&sent));
    // The undated message's file takes the time of saving, so it is no earlier than before.
    EXPECT_GE(mtimeOf(down / "undated.txt"), before);
}

TEST_P(EmailSourceTest, SavedAttachmentsGetTheModeOfAnyNewFile)
{
    QVTEST_START_SERVER(why);
    server.addMessage(mail("one", {named("a.txt")}));

    // The expected mode is 0666 less the umask: 022 gives 0644, 027 gives 0640, 077 gives 0600.
    for (const mode_t mask : {022, 027, 077}) {
        fs::remove_all(down);
        // The mask is changed only around the run and restored right after it.
        const mode_t old = ::umask(mask);
        const auto r = run(values());
        ::umask(old);
        EXPECT_EQ(r->error, "");
        struct stat st {};
        ASSERT_EQ(::stat((down / "a.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}

TEST_P(EmailSourceTest, DeleteSourceRemovesOnlyMessagesWhoseFilesWereKept)
{
    QVTEST_START_SERVER(why);
    server.addMessage(mail("kept", {named("a.txt")}));
    server.addMessage(mail("no attachment"));
    server.addMessage(mail("filtered out", {named("x.log")}));
    server.addMessage(mail("kept too", {named("b.txt")}));

    // "no attachment" has nothing to save and "filtered out" has only x.log, so both stay while
    // the two messages whose files were kept go.
    const auto r = run(values({"DeleteSource=1", "FilterFilenameEnabled=1", "FilterFilename=*.txt"}));

    EXPECT_EQ(r->error, "");
    EXPECT_EQ(downloaded(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(r->linesStartingWith("Deleted ").size(), 2u);
    // x.log is dismissed under the path it would have had in the download folder.
    EXPECT_EQ(r->linesStartingWith("Dismissed " + (down / "x.log").string()).size(), 1u);
    EXPECT_EQ(subjectsOnServer(), (std::vector<std::string>{"no attachment", "filtered out"}));
}

TEST_P(EmailSourceTest, AFileThatCannotBeSavedKeepsItsMessageOnTheServer)
{
    QVTEST_START_SERVER(why);
    server.addMessage(mail("half saved", {named("a.txt"), named("b.txt")}));
    server.addMessage(mail("saved", {named("c.txt")}));

    std::unique_ptr<SourceRun> r;
    {
        // Saving b.txt fails as on a full disk; the rest saves normally.
        std::optional<ScopedFileFault> full;
        // The fault is armed by the line about a.txt, after that file was saved, and cleared by
        // the line about b.txt, so it hits only b.txt's rename.
        r = run(values({"DeleteSource=1"}), false, [&](SourceRun &, const std::string &line) {
            if (line.find("a.txt") != std::string::npos)
                full.emplace(FileFault::Rename, ENOSPC);
            else if (line.find("b.txt") != std::string::npos)
                full.reset();
        });
    }

    EXPECT_EQ(r->error, "");
    EXPECT_TRUE(r->job.minorError);
    EXPECT_EQ(r->linesStartingWith("Cannot save \"" + (down / "b.txt").string()).size(), 1u);
    // "half saved" keeps its message because b.txt failed, while "saved" is deleted; the failure
    // is minor and the run goes on.
    EXPECT_EQ(downloaded(), (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(listed(r->list).size(), 2u);
    EXPECT_EQ(subjectsOnServer(), std::vector<std::string>{"half saved"});
}

TEST_P(EmailSourceTest, AnAttachmentIsOnDiskBeforeItsMessageIsDeleted)
{
    // The message goes from the server once the attachment is saved, so the
    // attachment's content must have reached the disk first: a flush that
    // fails keeps both the file it would replace and the message.
    QVTEST_START_SERVER(why);
    server.addMessage(mail("newer", {named("a.txt")}));
    qvtest::writeFile(down / "a.txt", "older");

    std::unique_ptr<SourceRun> r;
    {
        // Every flush fails with EIO while the run lasts.
        const ScopedFileFault unflushed(FileFault::Sync, EIO);
        r = run(values({"DeleteSource=1"}));
    }

    EXPECT_TRUE(r->job.minorError);
    EXPECT_EQ(r->linesStartingWith("Cannot save \"" + (down / "a.txt").string()).size(), 1u);
    EXPECT_EQ(qvtest::readFile(down / "a.txt"), "older");
    EXPECT_EQ(subjectsOnServer(), std::vector<std::string>{"newer"});
}

TEST_P(EmailSourceImapTest, AMessageVanishingMeanwhileIsNeverMistakenForAnother)
{
    QVTEST_START_SERVER(why);
    for (const char *subject : {"one", "two", "three", "four", "five"})
        server.addMessage(mail(subject, {named(std::string(subject) + ".txt")}));

    // Guards the lambda so the other session deletes only once, on the first "Deleted " line.
    bool expunged = false;
    const auto r = run(values({"DeleteSource=1"}), false, [&](SourceRun &, const std::string &line) {
        if (expunged || line.rfind("Deleted ", 0) != 0)
            return;
        expunged = true;
        // Another mail program removes message 3 while message 5 is being handled.
        auto other = OpenMailSession(MailProtocol::Imap, {server.address(), qvtest::DovecotServer::User,
                                                           qvtest::DovecotServer::Password});
        other->SelectMailbox("INBOX");
        // Expunging message 3 renumbers the messages after it, so numbers the run took earlier
        // would point at other messages.
        other->Delete(3);
        other->Expunge();
        other->Logout();
    });

    // The run notices the change and ends with a major error rather than deleting by a stale
    // number.
    EXPECT_NE(r->error.find("no longer exists"), std::string::npos) << r->error;
    EXPECT_EQ(r->linesStartingWith("Deletions taken back, the e-mails stay on the server").size(), 1u);
    // The run ended on it: what it had marked is taken back, and nothing else went.
    EXPECT_EQ(subjectsOnServer(), (std::vector<std::string>{"one", "two", "four", "five"}));
}

TEST_P(EmailSourceTest, AServerDyingMidRunLeavesEveryMessage)
{
    QVTEST_START_SERVER(why);
    for (const char *subject : {"one", "two", "three"})
        server.addMessage(mail(subject, {named(std::string(subject) + ".txt")}));

    // The server is killed at the first "Deleted " line, with a deletion marked but not committed.
    const auto r = run(values({"DeleteSource=1"}), true, [&](SourceRun &, const std::string &line) {
        if (line.rfind("Deleted ", 0) == 0)
            server.kill();
    });

    EXPECT_EQ(r->view.states[3], StepFailed);
    // The walk fails and the cleanup step still completes.
    EXPECT_EQ(r->view.states[4], StepCleanupDone);
    EXPECT_EQ(server.messageFlags().size(), 3u);
    // A POP3 server commits nothing without QUIT; IMAP keeps the flag it got.
    const std::vector<std::string> after = r->linesStartingWith("Deletions ");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], imap() ? "Deletions could not be taken back, the e-mails stay on the server flagged as deleted"
                               : "Deletions taken back, the e-mails stay on the server");
}

TEST_P(EmailSourceTest, AbortTakesBackTheDeletionsAndCleansUp)
{
    QVTEST_START_SERVER(why);
    for (const char *subject : {"one", "two", "three"})
        server.addMessage(mail(subject, {named(std::string(subject) + ".txt")}));

    // Terminate at the first "Deleted " line aborts the run, which ends with the error "Aborted".
    const auto r = run(values({"DeleteSource=1"}), false, [](SourceRun &run, const std::string &line) {
        if (line.rfind("Deleted ", 0) == 0)
            run.worker.Terminate();
    });

    EXPECT_EQ(r->error, "Aborted");
    const std::vector<std::string> lines = r->view.lineTexts();
    ASSERT_GE(lines.size(), 2u);
    // The deletions are taken back before disconnecting, and all three messages stay.
    EXPECT_EQ(lines[lines.size() - 2], "Deletions taken back, the e-mails stay on the server");
    EXPECT_EQ(lines.back(), "Disconnected from incoming server Mail");
    EXPECT_EQ(subjectsOnServer(), (std::vector<std::string>{"one", "two", "three"}));
    for (const std::string &flags : server.messageFlags())
        EXPECT_EQ(flags.find('T'), std::string::npos);
}

TEST_P(EmailSourceImapTest, AnImapSourceWithoutMailboxProcessesNothing)
{
    QVTEST_START_SERVER(why);
    server.addMessage(mail("one", {named("1.txt")}));
    TStringList v = values();
    // An IMAP source with an empty Path names no mailbox.
    v.SetValue("Path", "");

    const auto r = run(v);

    EXPECT_EQ(r->error, "");
    EXPECT_FALSE(r->job.minorError);
    // The second line is a success line, not an error, and no minor error is raised.
    EXPECT_EQ(r->view.lines[1], (std::pair<int, std::string>{LogSuccess,
                                                             "No IMAP4 mailbox specified, no e-mails processed"}));
    EXPECT_EQ(downloaded(), std::vector<std::string>{});
}

// Against the scripted server: what no real server does on request.
class EmailSourceScriptedTest : public MailRunTest {
protected:
    using Scripted = qvtest::ScriptedMailServer;

    Scripted::Options options(const std::vector<Scripted::Message> &messages) const
    {
        // Each scripted message is given by its text or by the attachment and text sizes later
        // tests set.
        return {.protocol = imap() ? Scripted::Protocol::Imap : Scripted::Protocol::Pop3, .messages = messages};
    }
    // The first word of the command that fetches message 1, and the whole of it.
    std::string fetchVerb() const { return imap() ? "UID" : "RETR"; }
    std::string fetchCommand() const { return imap() ? "UID FETCH 1 BODY[]" : "RETR 1"; }
};

INSTANTIATE_TEST_SUITE_P(Protocols, EmailSourceScriptedTest, ::testing::Values(Protocol::Pop3, Protocol::Imap),
                         protocolName);

TEST_P(EmailSourceScriptedTest, ASlowServerEndsTheRunInTimeAndIsNotWaitedForAgain)
{
    // Each case must end within three seconds, well inside the 2-second and 400 ms limits added
    // together.
    timeouts = NetTimeouts{std::chrono::seconds(2), std::chrono::milliseconds(400), std::chrono::milliseconds(400)};
    struct Case {
        std::string name;
        bool drip;
        bool dripAfterFirstLine;
    };
    // Two cases send the fetch reply slowly every 20 ms, one from its very start and one after its
    // first line; the third sends nothing at all.
    for (const Case &c : {Case{"reply drip", true, false}, Case{"message drip", true, true},
                          Case{"stall", false, false}}) {
        Scripted::Options o = options({{mail("slow", {named("a.txt", std::string(3000, 'x'))})}});
        // Only the fetch command drips or stalls; everything before it is answered normally.
        o.dripAt = c.drip ? fetchCommand() : "";
        o.dripAfterFirstLine = c.dripAfterFirstLine;
        o.dripInterval = std::chrono::milliseconds(20);
        o.stallAt = c.drip ? "" : fetchCommand();
        Scripted server(o);
        storeAccount(server.address());

        const auto start = std::chrono::steady_clock::now();
        const auto r = run(values({"DeleteSource=1"}), true);

        // The 20 ms gaps are far below the 400 ms limits, so only a bound on the reply as a whole
        // can end the dripping cases in time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
        EXPECT_NE(r->view.texts[3].find("did not answer in time"), std::string::npos) << c.name << r->view.texts[3];
        EXPECT_EQ(r->view.states[3], StepFailed) << c.name;
        EXPECT_EQ(r->view.states[4], StepCleanupDone) << c.name;
        // Nothing was sent after the fetch, neither RSET nor QUIT.
        EXPECT_EQ(server.commands().back(), fetchVerb()) << c.name;
        // A message that never arrived whole saves nothing.
        EXPECT_EQ(downloaded(), std::vector<std::string>{}) << c.name;
    }
}

TEST_P(EmailSourceScriptedTest, A200MegabyteMessageSavesItsAttachmentByteForByte)
{
    // Not a multiple of the 57 bytes of a base64 line, nor of 3.
    const std::uint64_t size = 200 * 1024 * 1024 + 7;
    // One message with a generated attachment of size bytes, saved as large.bin.
    Scripted server(options({{.attachmentBytes = size}}));
    storeAccount(server.address());

    const auto r = run(values({"DeleteSource=1"}));

    EXPECT_EQ(r->error, "");
    ASSERT_EQ(downloaded(), std::vector<std::string>{"large.bin"});
    // The saved file is compared with the generated content over all size bytes.
    EXPECT_EQ(qvtest::patternMismatch(down / "large.bin", size), -1);
    EXPECT_EQ(r->linesStartingWith("Deleted \"").size(), 1u);
}

// The body filter sees the start of an over-large text body; the attachment
// after it arrives whole.
TEST_P(EmailSourceScriptedTest, ATextBodyBeyondTheBoundIsFilteredByItsStart)
{
    const std::uint64_t attachment = 100 * 1024 + 7;
    // The text part exceeds MaxMailText by 1 MiB, and the attachment follows it.
    Scripted server(options({{.attachmentBytes = attachment, .textBytes = MaxMailText + 1024 * 1024}}));
    storeAccount(server.address());

    struct Case {
        std::string body;
        std::vector<std::string> files;
    };
    // The first pattern matches the start of the text, the second nothing in it.
    for (const Case &c : {Case{"Hello.*Grüße aus dem Posteingang*", {"large.bin"}}, Case{"*goodbye*", {}}}) {
        fs::remove_all(down);
        const auto r = run(values({"BodyEnabled=1", "Body=" + c.body}));

        EXPECT_EQ(r->error, "") << c.body;
        ASSERT_EQ(downloaded(), c.files) << c.body;
        if (!c.files.empty()) {
            // Nothing of the attachment is lost to the cut text before it.
            EXPECT_EQ(qvtest::patternMismatch(down / "large.bin", attachment), -1);
        }
    }
}

class EmailSourceScriptedImapTest : public EmailSourceScriptedTest {};
INSTANTIATE_TEST_SUITE_P(Imap, EmailSourceScriptedImapTest, ::testing::Values(Protocol::Imap), protocolName);

// Once EXPUNGE is sent, a session that ends before its reply leaves unknown
// whether the messages are gone: never say they stay.
TEST_P(EmailSourceScriptedImapTest, ASessionCutBeforeTheExpungesReplySaysTheDeletionsMayHaveBeenCarriedOut)
{
    timeouts = NetTimeouts{std::chrono::seconds(2), std::chrono::milliseconds(400), std::chrono::milliseconds(400)};
    for (const bool drop : {false, true}) {
        // One case stalls at UID EXPUNGE, the other drops the connection there.
        Scripted::Options o = options({{mail("one", {named("a.txt")})}});
        (drop ? o.dropAt : o.stallAt) = "UID EXPUNGE";
        Scripted server(o);
        storeAccount(server.address());

        const auto r = run(values({"DeleteSource=1"}));

        EXPECT_NE(r->error, "") << drop;
        // The deletion was marked before the expunge was sent.
        EXPECT_EQ(r->linesStartingWith("Deleted \"").size(), 1u) << drop;
        EXPECT_EQ(r->linesStartingWith("Deletions "),
                  std::vector<std::string>{
                      "Deletions may have been carried out, the session ended before the server confirmed them"})
            << drop;
        // Nothing is sent after the expunge.
        EXPECT_EQ(server.commands().back(), "UID") << drop;
    }
}

// Aborted once the expunge was answered: the e-mails are gone, and the run
// must not say it took their deletions back.
TEST_P(EmailSourceScriptedImapTest, AnAbortAfterTheExpungeNeverSaysTheDeletionsWereTakenBack)
{
    // Atomic because onCommand is called on the server's side while the run's view writes the
    // pointer.
    std::atomic<SourceRun *> running{nullptr};
    Scripted::Options o = options({{mail("one", {named("a.txt")})}});
    // Meanwhile the client waits for the reply, which comes at once: an abort
    // it sees only after the expunge was carried out.
    o.onCommand = [&](const std::string &command) {
        // Terminate is called the moment EXPUNGE arrives, before the server answers it.
        if (command.rfind("UID EXPUNGE", 0) == 0 && running.load())
            running.load()->worker.Terminate();
    };
    Scripted server(o);
    storeAccount(server.address());

    // Every logged line records the run, so running is set well before the expunge.
    const auto r = run(values({"DeleteSource=1"}), false, [&](SourceRun &run, const std::string &) { running = &run; });

    EXPECT_EQ(r->error, "Aborted");
    EXPECT_EQ(r->linesStartingWith("Deleted \"").size(), 1u);
    // Should the abort be seen while the reply is under way, all that is known is said.
    for (const std::string &line : r->linesStartingWith("Deletions "))
        EXPECT_EQ(line, "Deletions may have been carried out, the session ended before the server confirmed them");
}

// Failures before and at the connection, as a test run shows them.
TEST(EmailSourceFailures, FailTheirStepAndSkipTheRest)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "file", "in the way");
    // An account with only an outgoing server, so no incoming server to connect to.
    qvtest::storeEmailAccount("OUTGOINGONLYAAAA", {"Name=Out", "ServerType=1", "OutgoingServer=127.0.0.1"});
    // A port that refuses connections, for an account whose connection must fail.
    const qvtest::RefusingPort refusing;
    qvtest::storeEmailAccount("CLOSEDPORTAAAAAA", {"Name=Closed", "ServerType=1",
                                                   "IncomingServer=" + refusing.address(),
                                                   "IncomingUsername=bob"});
    // A folder below a plain file can never be created.
    const std::string blocked = (dir / "file" / "sub").string();
    struct Case {
        std::string account;
        std::string folder;
        int failedStep;
        std::string error; // the start of the row's text
    };
    // The error text is a prefix; the refused connection's case gives an empty one, so any text
    // passes as long as it is not empty.
    const Case cases[] = {
        {"NOSUCHACCOUNTAAA", dir.path().string(), 0, "Unknown e-mail account NOSUCHACCOUNTAAA"},
        {"Out", dir.path().string(), 0, "No incoming server specification Out"},
        {"Closed", blocked, 1, "Folder couldn't be created " + blocked},
        {"Closed", dir.path().string(), 2, ""},
    };
    for (const Case &c : cases) {
        SourceRun r(true);
        r.worker.LoadFromValues({"Type=2", "Account=" + c.account, "DownloadFolder=" + c.folder}, {});
        r.worker.Execute();
        for (int step = 0; step < 5; ++step) {
            // Steps before the failed one are done, the failed one failed, and each one after it
            // skipped.
            const int expected = step < c.failedStep ? StepDone : step == c.failedStep ? StepFailed : StepSkipped;
            EXPECT_EQ(r.view.states[step], expected) << c.account << " step " << step;
        }
        // rfind at 0 returning 0 means the text starts with c.error.
        EXPECT_EQ(r.view.texts[c.failedStep].rfind(c.error, 0), 0u) << r.view.texts[c.failedStep];
        EXPECT_FALSE(r.view.texts[c.failedStep].empty());
        EXPECT_TRUE(r.view.finished);
    }
}

TEST(EmailSourceFailures, EndAJobRunWithTheirText)
{
    SourceRun r(false);
    r.worker.LoadFromValues({"Type=2", "Account=Nobody"}, {});
    // The inner catch checks the text, then rethrows so EXPECT_THROW still sees the Exception.
    EXPECT_THROW(
        {
            try {
                r.worker.Execute();
            } catch (const Exception &e) {
                EXPECT_STREQ(e.what(), "Unknown e-mail account Nobody");
                throw;
            }
        },
        Exception);
}

} // namespace
