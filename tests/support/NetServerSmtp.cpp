/*
 * Starts the SMTP server script and reads back what it recorded. The login and the refusals become
 * command-line options of the script, and the script writes one JSON object per line to
 * events.jsonl in the server's folder. records() filters those lines by their "event" field, and
 * messages() and authAttempts() turn the "message" and "auth" records into structs. Each call
 * rereads the file, so it returns whatever the server has written up to that moment.
 */
#include "NetServerSmtp.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>

namespace qvtest {

namespace {

const char *const recordFile = "events.jsonl";

// The records of one kind, oldest first.
std::vector<QJsonObject> records(const std::filesystem::path &dir, const QString &event)
{
    std::vector<QJsonObject> out;
    // A missing file makes the first getline fail, so the result is simply empty.
    std::ifstream in(dir / recordFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // A line that is not a JSON object yields an empty object, whose "event" is an empty
        // string and so matches no named kind.
        const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (record.value("event").toString() == event)
            out.push_back(record);
    }
    return out;
}

std::string utf8(const QJsonValue &value)
{
    return value.toString().toStdString();
}

} // namespace

std::string SmtpServer::start(const SmtpLogin &login, const SmtpRefusals &refusals)
{
    return launch({"smtp",
                   [login, refusals](int, const std::filesystem::path &dir) {
                       // Empty strings are still passed as option values, so the script always
                       // receives every option.
                       return std::vector<std::string>{python(), serverScript("smtp_server.py"),
                                                       "--record", (dir / recordFile).string(),
                                                       "--user", login.user,
                                                       "--password", login.password,
                                                       "--refuse-rcpt", refusals.recipient,
                                                       "--quit-reply", refusals.quitReply};
                   },
                   "220"});
}

std::vector<ReceivedMail> SmtpServer::messages() const
{
    std::vector<ReceivedMail> out;
    for (const QJsonObject &record : records(dir(), "message")) {
        ReceivedMail mail;
        mail.mailFrom = utf8(record.value("mail_from"));
        for (const QJsonValue &to : record.value("rcpt_tos").toArray())
            mail.rcptTos.push_back(utf8(to));
        // The message bytes are stored as base64 text, which is plain ASCII, so toLatin1 loses
        // nothing before decoding.
        mail.data = QByteArray::fromBase64(record.value("data").toString().toLatin1()).toStdString();
        mail.login = utf8(record.value("login"));
        out.push_back(std::move(mail));
    }
    return out;
}

std::vector<SmtpAuthAttempt> SmtpServer::authAttempts() const
{
    std::vector<SmtpAuthAttempt> out;
    for (const QJsonObject &record : records(dir(), "auth"))
        out.push_back({utf8(record.value("mechanism")), utf8(record.value("login")),
                       record.value("accepted").toBool()});
    return out;
}

} // namespace qvtest
