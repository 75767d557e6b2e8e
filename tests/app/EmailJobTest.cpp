// A job that fetches mail attachments, copies them and sends them on, run as
// cron runs it against real mail servers.
#include "QuorvixRunner.h"

#include "support/EmailAccountRecord.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerSmtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using qv::TStringList;
namespace fs = std::filesystem;

// The source refers to the account by its Name (Account=Office), the mail action by this key.
const std::string Job = "MAILJOBAAAAAAAAA";
const std::string Account = "MAILJOBACCOUNTAA";

// A raw CRLF message: a plain text body and one attachment with the given name and bytes.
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
    // Only report.csv passes the source's *.csv filter; notes.log must be dismissed.
    imap.addMessage(mailWith("report", "report.csv", "a;b"));
    imap.addMessage(mailWith("notes", "notes.log", "skip me"));
    qvtest::storeEmailAccount(Account, {"Name=Office", "IncomingServer=" + imap.address(), "IncomingUsername=bob",
                                        "IncomingPassword=s3cret", "ServerType=2",
                                        "OutgoingServer=" + smtp.address(),
                                        "SenderEmailAddress=jobs@example.org"});
    qvtest::TempDir dir;
    const std::string down = (dir / "Down").string();
    const std::string out = (dir / "Out").string();

    // The copy target ends in "/", so the file keeps its name inside Out; the mail action then
    // sends the same file on.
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
    // No line of the log may report an error at all, not just the lines checked above.
    for (const std::string &line : log)
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");

    EXPECT_EQ(qvtest::readFile(dir / "Out/report.csv"), "a;b");
    // A dismissed attachment is not left in the download folder.
    EXPECT_FALSE(fs::exists(dir / "Down/notes.log"));
    // Only the message whose file was kept left the server.
    EXPECT_EQ(imap.messageFlags(), (std::vector<std::string>{"S"}));
    // One message was sent, and it carries report.csv.
    ASSERT_EQ(smtp.messages().size(), 1u);
    EXPECT_NE(smtp.messages()[0].data.find("report.csv"), std::string::npos);
}

// Messages shaped as Outlook and Gmail send them: names and subjects split
// into several encoded-words on lines of their own, base64 without its last
// padding, a Windows path, a name that would make a hidden file. The subject
// and name filters see the whole texts, every file arrives whole under its
// own name, and only messages whose files were kept leave the server.
TEST(EmailJob, NamesAndSubjectsSplitIntoEncodedWordsArriveWhole)
{
    qvtest::DovecotServer imap;
    QVTEST_START_SERVER(imap.start(qvtest::DovecotServer::Protocol::Imap));
    std::string invoice;
    // 1000 bytes from i * 7, cut to char, cover many byte values, so any slip in decoding changes
    // the result.
    for (int i = 0; i < 1000; ++i)
        invoice += static_cast<char>(i * 7);
    // 1000 = 3 * 333 + 1, so the base64 text is 1336 characters ending in two "="; "=" is not in
    // the base64 alphabet, so cutting at the first one keeps 1334 characters and drops only the
    // padding.
    const std::string base64 = QByteArray::fromStdString(invoice).toBase64().toStdString();
    // Each message has the sender's name split into two encoded-words on a continuation line, the
    // given attachment headers, and base64 transfer encoding.
    const auto message = [](const std::string &subject, const std::string &attachmentHeaders,
                            const std::string &content) {
        return "From: =?utf-8?B?S292w6FjcyA=?=\r\n =?utf-8?B?QW5uYQ==?= <ann@example.org>\r\n"
               "To: bob@example.org\r\nSubject: " + subject +
               "\r\nDate: Mon, 07 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
               "--b0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nInvoice.\r\n--b0\r\n" +
               attachmentHeaders + "Content-Transfer-Encoding: base64\r\n\r\n" + content + "\r\n--b0--\r\n";
    };
    // The subject and the file name are each split over a continuation line; the name is given
    // both as the Content-Type name and as the Content-Disposition filename.
    imap.addMessage(message("=?utf-8?B?U3rDoW1sYSA=?=\r\n =?utf-8?B?bm92ZW1iZXIg4oCTIMOBcnbDrXp0xbFyxZEgS2Z0Lg==?=",
                            "Content-Type: application/pdf;\r\n\tname=\"=?utf-8?B?w4FydsOtenTFsXLFkSA=?=\r\n "
                            "=?utf-8?B?dMO8a8O2cmbDunLDs2fDqXAucGRm?=\"\r\nContent-Disposition: attachment;\r\n"
                            "\tfilename=\"=?utf-8?B?w4FydsOtenTFsXLFkSA=?=\r\n =?utf-8?B?dMO8a8O2cmbDunLDs2fDqXAucGRm?=\"\r\n",
                            base64.substr(0, base64.find('='))));
    // A Q-encoded subject and a file name with a Windows path; the assertions below expect only
    // its last part, december.pdf.
    imap.addMessage(message("=?UTF-8?Q?Sz=C3=A1mla_december?=",
                            "Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                            "filename=\"C:\\Users\\y\\december.pdf\"\r\n",
                            "QUI="));
    // A leading dot that would hide the file; it must arrive as invoice.pdf. Its three-character
    // content has no padding.
    imap.addMessage(message("=?UTF-8?Q?Sz=C3=A1mla?=",
                            "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\".invoice.pdf\"\r\n",
                            "Q0Q"));
    // Its name passes *.pdf, but its subject fails the Subject filter, so x.pdf must not be
    // downloaded.
    imap.addMessage(message("Hello", "Content-Disposition: attachment; filename=\"x.pdf\"\r\n", "QQ=="));
    qvtest::storeEmailAccount(Account, {"Name=Office", "IncomingServer=" + imap.address(), "IncomingUsername=bob",
                                        "IncomingPassword=s3cret", "ServerType=2"});
    qvtest::TempDir dir;
    const std::string down = (dir / "Down").string();
    qvtest::storeJob(Job, {"Name=Invoices"},
                     {TStringList{"Type=2", "Account=Office", "Path=INBOX", "DownloadFolder=" + down,
                                  "DeleteSource=1", "SubjectEnabled=1", "Subject=számla*", "FilterFilenameEnabled=1",
                                  "FilterFilename=*.pdf"}});
    qvtest::runJob(Job);

    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(down))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Sorted because directory order is unspecified; exactly three files, x.pdf not among them.
    EXPECT_EQ(names, (std::vector<std::string>{"december.pdf", "invoice.pdf", "Árvíztűrő tükörfúrógép.pdf"}));
    EXPECT_EQ(qvtest::readFile(dir / "Down/Árvíztűrő tükörfúrógép.pdf"), invoice);
    EXPECT_EQ(qvtest::readFile(dir / "Down/december.pdf"), "AB");
    EXPECT_EQ(qvtest::readFile(dir / "Down/invoice.pdf"), "CD");
    const std::vector<std::string> log = qvtest::logLines(Job);
    // The Scanning line must carry the whole subject, joined from its encoded-words, and the
    // sender's bare address.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &line) {
        return line.starts_with("Scanning ") &&
               line.ends_with("\"Számla november – Árvíztűrő Kft.\" from \"ann@example.org\"");
    }));
    // One message is left on the server, with no flags: the three whose files were kept are gone.
    EXPECT_EQ(imap.messageFlags(), (std::vector<std::string>{""}));
}

// A received message as Python's own mail parser reads it.
struct ParsedPart {
    // Header pairs in the order they came; fileName stays empty for parts that name no file.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string fileName;
    std::string content;
};
struct ParsedMail {
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<ParsedPart> parts;
};

// Each element of the JSON array is a [name, value] pair.
std::vector<std::pair<std::string, std::string>> headersOf(const QJsonValue &value)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const QJsonValue &header : value.toArray())
        out.emplace_back(header[0].toString().toStdString(), header[1].toString().toStdString());
    return out;
}

// The raw message goes to the script on standard input; closing the channel ends its input. It may
// run for up to 30 seconds. Part contents come back base64-encoded in the JSON and are decoded
// here; a failed exit is reported, but whatever JSON arrived is still parsed.
ParsedMail parsedByPython(const std::string &raw)
{
    QProcess python;
    python.start("/usr/bin/python3", {QUORVIX_TESTS_DIR "/app/mail_parts.py"});
    python.write(QByteArray::fromStdString(raw));
    python.closeWriteChannel();
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject top = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    ParsedMail mail{headersOf(top.value("headers")), {}};
    for (const QJsonValue &part : top.value("parts").toArray())
        mail.parts.push_back({headersOf(part["headers"]), part["filename"].toString().toStdString(),
                              QByteArray::fromBase64(part["content"].toString().toLatin1()).toStdString()});
    return mail;
}

// An account with only an outgoing server, for jobs that send.
void storeSendingAccount(const qvtest::SmtpServer &smtp)
{
    qvtest::storeEmailAccount(Account, {"Name=Office", "ServerType=1", "OutgoingServer=" + smtp.address(),
                                        "SenderEmailAddress=jobs@example.org"});
}

// File names are the sender's to choose: none may add a header, split a part
// or reach a reader raw, and each file arrives whole under its name, control
// characters shown as "_".
TEST(EmailJob, HostileFileNamesArriveAsTheirOwnAttachments)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    storeSendingAccount(smtp);
    qvtest::TempDir dir;
    // file is the name written to disk, received the name expected in the mail: line feed,
    // carriage return, tab, ESC and DEL each become "_", while non-ASCII letters and quote,
    // semicolon and equals stay as they are.
    const struct {
        std::string file, received;
    } names[] = {
        {"line\nBcc: evil@example.net\nSubject: second.txt", "line_Bcc: evil@example.net_Subject: second.txt"},
        {"carriage\rreturn.txt", "carriage_return.txt"},
        {"esc\x1b[31mred\x7f.txt", "esc_[31mred_.txt"},
        {"tab\there.txt", "tab_here.txt"},
        {"Übersicht März.txt", "Übersicht März.txt"},
        {"quote\" and; semi=.txt", "quote\" and; semi=.txt"},
    };
    std::map<std::string, std::string> sent;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // Each content is distinct and has a dot at the start of a line and mixed line ends, which
        // must come through byte for byte.
        const std::string content = "content " + std::to_string(i) + "\r\n.\n";
        qvtest::writeFile(dir / "In" / names[i].file, content);
        // Keyed by the expected received name, so the map can be compared with what Python
        // extracts.
        sent[names[i].received] = content;
    }
    // The folder source has no filter, so every file of In goes into one message.
    qvtest::storeJob(Job, {"Name=Mail out"}, {TStringList{"Type=1", "Path=" + (dir / "In").string()}},
                     {TStringList{"Type=10", "Account=" + Account, "To=ops@example.com", "Subject=Files"}});
    qvtest::runJob(Job);
    EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"), "Success");

    ASSERT_EQ(smtp.messages().size(), 1u);
    const std::string raw = smtp.messages()[0].data;
    // ESC and DEL must appear nowhere in the raw message, not even in a header.
    EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "ESC sent raw";
    EXPECT_EQ(raw.find('\x7f'), std::string::npos) << "DEL sent raw";
    const ParsedMail mail = parsedByPython(raw);
    std::map<std::string, std::string> received;
    // A name that had injected Bcc: or Subject: would show up here as a part header that does not
    // start with "Content-".
    for (const ParsedPart &part : mail.parts) {
        for (const auto &[name, value] : part.headers)
            EXPECT_TRUE(name.rfind("Content-", 0) == 0) << "part header " << name << ": " << value;
        // The text body and the multipart container name no file and are skipped.
        if (!part.fileName.empty())
            received[part.fileName] = part.content;
    }
    EXPECT_EQ(received, sent);
    // An injected subject would make a second Subject header in the top-level headers.
    EXPECT_EQ(std::count_if(mail.headers.begin(), mail.headers.end(), [](const auto &h) { return h.first == "Subject"; }),
              1);
}

// The address parser reads a line break as a separator, so the text as
// stored is what must be refused, before anything is sent.
TEST(EmailJob, ALineBreakInARecipientFieldSendsNothing)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    storeSendingAccount(smtp);
    // CR LF, LF and CR in To, CC and BCC, and a NUL: the length 36 (19 characters, the NUL, then
    // 16) keeps the NUL and the address after it, which construction from a C string would cut
    // off.
    const std::vector<std::string> cases[] = {
        {"To=to1@example.org\r\nRCPT TO:<evil@example.net>"},
        {"To=ops@example.com", "CC=cc@example.org\nRCPT TO:<evil@example.net>"},
        {"To=ops@example.com", "BCC=bcc@example.org\rRCPT TO:<evil@example.net>"},
        {"To=ops@example.com", std::string("BCC=bcc@example.org\0evil@example.net", 36)},
    };
    for (const auto &fields : cases) {
        // The last field is the one holding the break or NUL.
        SCOPED_TRACE(fields.back());
        TStringList action{"Type=10", "Account=" + Account};
        for (const std::string &field : fields)
            action.Add(field);
        // The job has no source; the mail action alone must refuse the stored text.
        qvtest::storeJob(Job, {"Name=Mail out"}, {}, {action});
        qvtest::runJob(Job, 1);
        // The refusal is stored as the job's result text, checked for each case.
        EXPECT_EQ(qvtest::loadJob(Job).Values("LastExecutionResult"),
                  "The recipient address must not contain line breaks or NUL characters.");
    }
    // Across all four cases, nothing reached the SMTP server.
    EXPECT_TRUE(smtp.messages().empty());
}

} // namespace
