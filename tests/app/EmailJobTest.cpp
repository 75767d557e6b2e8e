// A job that fetches mail attachments, copies them and sends them on, run as
// cron runs it against real mail servers.
#include "QuorvixRunner.h"

#include "support/EmailAccountRecord.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerSmtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using qv::TStringList;
namespace fs = std::filesystem;

const std::string Job = "MAILJOBAAAAAAAAA";
const std::string Account = "MAILJOBACCOUNTAA";

std::string mailWith(const std::string &subject, const std::string &fileName, const std::string &content)
{
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
           "\r\nDate: Mon, 07 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
           "--b0\r\nContent-Type: text/plain\r\n\r\nHello.\r\n"
           "--b0\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
           fileName + "\"\r\n\r\n" + content + "\r\n--b0--\r\n";
}

bool contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(EmailJob, MailSourceFeedsACopyActionAndAMailAction)
{
    qvtest::DovecotServer imap;
    QVTEST_START_SERVER(imap.start(qvtest::DovecotServer::Protocol::Imap));
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    imap.addMessage(mailWith("report", "report.csv", "a;b"));
    imap.addMessage(mailWith("notes", "notes.log", "skip me"));
    qvtest::storeEmailAccount(Account, {"Name=Office", "IncomingServer=" + imap.address(), "IncomingUsername=bob",
                                        "IncomingPassword=s3cret", "ServerType=2",
                                        "OutgoingServer=" + smtp.address(),
                                        "SenderEmailAddress=jobs@example.org"});
    qvtest::TempDir dir;
    const std::string down = (dir / "Down").string();
    const std::string out = (dir / "Out").string();

    qvtest::storeJob(Job, {"Name=Mail in"},
                     {TStringList{"Type=2", "Account=Office", "Path=INBOX", "DownloadFolder=" + down,
                                  "DeleteSource=1", "FilterFilenameEnabled=1", "FilterFilename=*.csv"}},
                     {TStringList{"Type=0", "Path=" + out + "/"},
                      TStringList{"Type=10", "Account=" + Account, "To=ops@example.com", "Subject=Reports"}});
    qvtest::runJob(Job);

    const std::vector<std::string> log = qvtest::logLines(Job);
    EXPECT_TRUE(contains(log, "Connected to incoming server Office"));
    EXPECT_TRUE(contains(log, "Using " + down + "/report.csv"));
    EXPECT_TRUE(contains(log, "Dismissed " + down + "/notes.log"));
    EXPECT_TRUE(contains(log, "Copied " + down + "/report.csv to " + out + "/report.csv"));
    EXPECT_TRUE(contains(log, "E-mail sent to ops@example.com"));
    for (const std::string &line : log)
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");

    EXPECT_EQ(qvtest::readFile(dir / "Out/report.csv"), "a;b");
    EXPECT_FALSE(fs::exists(dir / "Down/notes.log"));
    // Only the message whose file was kept left the server.
    EXPECT_EQ(imap.messageFlags(), (std::vector<std::string>{"S"}));
    ASSERT_EQ(smtp.messages().size(), 1u);
    EXPECT_NE(smtp.messages()[0].data.find("report.csv"), std::string::npos);
}

} // namespace
