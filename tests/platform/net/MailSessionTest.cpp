#include "platform/net/MailSession.h"

#include "platform/Exception.h"
#include "support/NetServerDovecot.h"
#include "support/NetServerScriptedMail.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using Protocol = qvtest::DovecotServer::Protocol;

namespace {

std::string mail(const std::string &subject, const std::string &body = "Hello.\r\n")
{
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject + "\r\n\r\n" + body;
}

std::string headerOf(const std::string &message)
{
    return message.substr(0, message.find("\r\n\r\n") + 4);
}

std::string wholeMessage(MailSession &session, int number)
{
    std::string text;
    session.Message(number, [&](std::string_view bytes) { text += bytes; });
    return text;
}

// What work gives back, run in a child process whose address space may grow
// by no more than headroom: its text, the text of the qv::Exception it threw,
// or "out of memory". Memory a reply takes shows as a failure there instead
// of a machine slowed down.
std::string inChildWithLittleMemory(std::uint64_t headroom, const std::function<std::string()> &work)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::uint64_t sizeKiB = 0;
        std::ifstream status("/proc/self/status");
        for (std::string word; status >> word;)
            if (word == "VmSize:" && status >> sizeKiB)
                break;
        const rlimit limit{sizeKiB * 1024 + headroom, sizeKiB * 1024 + headroom};
        std::string result = "no limit";
        if (sizeKiB > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                result = work();
            } catch (const Exception &e) {
                result = e.what();
            } catch (const std::bad_alloc &) {
                result = "out of memory";
            } catch (const std::exception &e) {
                result = std::string("other: ") + e.what();
            }
        }
        const bool written = ::write(out[1], result.data(), result.size()) == ssize_t(result.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? result : "the child died";
}

MailProtocol mailProtocol(Protocol p)
{
    return p == Protocol::Pop3 ? MailProtocol::Pop3 : MailProtocol::Imap;
}

// A server seeded with three messages ("one" read, "two", "three") and sessions
// that see them numbered 1 to 3.
class MailSessionTest : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override
    {
        why = server.start(GetParam());
        if (!why.empty())
            return;
        server.addMessage(mail("one"), "S");
        server.addMessage(mail("two", "Line\r\n.dotted\r\n..two dots\r\n.\r\nend\r\n"));
        server.addMessage(mail("three"));
    }

    std::unique_ptr<MailSession> open(const std::string &password = qvtest::DovecotServer::Password)
    {
        auto session = OpenMailSession(mailProtocol(GetParam()), {server.address(), qvtest::DovecotServer::User, password});
        if (GetParam() == Protocol::Imap)
            session->SelectMailbox("INBOX");
        return session;
    }

    bool imap() const { return GetParam() == Protocol::Imap; }

    qvtest::DovecotServer server;
    std::string why;
};

std::string protocolName(const ::testing::TestParamInfo<Protocol> &info)
{
    return info.param == Protocol::Pop3 ? "Pop3" : "Imap";
}

} // namespace

TEST_P(MailSessionTest, CountsHeadersAndWholeMessages)
{
    QVTEST_START_SERVER(why);
    auto session = open();
    EXPECT_EQ(session->MessageCount(), 3);

    const MailHeader header = session->Header(3);
    EXPECT_EQ(header.Text, headerOf(mail("three")));
    EXPECT_FALSE(header.Seen());
    EXPECT_EQ(session->Header(1).Seen(), imap()); // POP3 knows no flags
    // Reading headers marks nothing seen.
    EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{"S", "", ""}));

    // Dot-stuffed lines come back as they were sent.
    EXPECT_EQ(wholeMessage(*session, 2), mail("two", "Line\r\n.dotted\r\n..two dots\r\n.\r\nend\r\n"));
    session->Noop();
    session->Logout();
    // Reading the whole message marks it seen (dovecot does so for POP3 too).
    EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{"S", "S", ""}));
}

TEST_P(MailSessionTest, DeletionsTakeEffectOnlyWhenCommitted)
{
    QVTEST_START_SERVER(why);
    {
        auto session = open();
        session->Delete(2);
        // Dropped without logging out: nothing is removed.
    }
    EXPECT_EQ(server.messageFlags().size(), 3u);

    auto session = open();
    session->Delete(1);
    session->UndoDeletions();
    session->Delete(2);
    EXPECT_EQ(server.messageFlags().size(), 3u);
    session->Expunge();
    EXPECT_EQ(server.messageFlags().size(), imap() ? 2u : 3u);
    session->Logout();
    EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{"S", ""}));
}

TEST_P(MailSessionTest, AnotherSessionRemovingMessagesNeverShiftsOurNumbers)
{
    QVTEST_START_SERVER(why);
    auto ours = open();
    ASSERT_EQ(ours->MessageCount(), 3);
    {
        auto other = open();
        other->Delete(1);
        other->Expunge();
        other->Logout();
    }
    ASSERT_EQ(server.messageFlags(), (std::vector<std::string>{"", ""}));

    // Message 2 is still "two" for us, and deleting it deletes "two".
    EXPECT_EQ(ours->Header(2).Text, headerOf(mail("two")));
    ours->Delete(2);
    ours->Expunge();
    ours->Logout();
    ASSERT_EQ(server.messageFlags().size(), 1u);
    auto after = open();
    ASSERT_EQ(after->MessageCount(), 1);
    EXPECT_EQ(after->Header(1).Text, headerOf(mail("three")));
}

TEST_P(MailSessionTest, ServerRefusalsCarryTheServersTextButNeverThePassword)
{
    QVTEST_START_SERVER(why);
    // "e" stands inside the server's words, where hiding it would garble them.
    for (const std::string password : {"wrong-Secret", "e"}) {
        try {
            open(password);
            ADD_FAILURE() << "login with a wrong password succeeded";
        } catch (const Exception &e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("Login to " + server.address() + " failed: ", 0), 0u) << message;
            EXPECT_NE(message.find("Authentication failed."), std::string::npos) << message;
            EXPECT_EQ(message.find("wrong-Secret"), std::string::npos) << message;
        }
    }

    auto session = open();
    EXPECT_THROW(session->Header(4), Exception);
    EXPECT_THROW(wholeMessage(*session, 0), Exception);
    // An error reply leaves the session as it was.
    EXPECT_EQ(session->Header(1).Text, headerOf(mail("one")));
}

INSTANTIATE_TEST_SUITE_P(Dovecot, MailSessionTest, ::testing::Values(Protocol::Pop3, Protocol::Imap), protocolName);

TEST(ImapSession, MailboxesAreSelectedByTheirUnicodeNames)
{
    qvtest::DovecotServer server;
    QVTEST_START_SERVER(server.start(Protocol::Imap));
    server.addMessage(mail("inbox"));
    server.addMessage(mail("green 1"), "", "Gr&APw-n");
    server.addMessage(mail("green 2"), "", "Gr&APw-n");
    auto session = OpenMailSession(MailProtocol::Imap, {server.address(), "bob", "s3cret"});
    // Logging in selects nothing.
    EXPECT_EQ(session->MessageCount(), 0);
    session->SelectMailbox("Grün");
    EXPECT_EQ(session->MessageCount(), 2);
    EXPECT_EQ(session->Header(2).Text, headerOf(mail("green 2")));
    try {
        session->SelectMailbox("Archive");
        FAIL() << "a missing mailbox was selected";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("Archive"), std::string::npos) << e.what();
    }
    EXPECT_EQ(session->MessageCount(), 0);
    EXPECT_THROW(session->SelectMailbox("INBOX\r\na9 DELETE INBOX"), Exception);
    EXPECT_THROW(session->SelectMailbox("Gr\xfcn"), Exception); // no UTF-8
    session->SelectMailbox("INBOX");
    EXPECT_EQ(session->MessageCount(), 1);
}

TEST(ImapSession, ExpungeLeavesWhatOtherClientsFlagged)
{
    qvtest::DovecotServer server;
    QVTEST_START_SERVER(server.start(Protocol::Imap));
    server.addMessage(mail("flagged elsewhere"), "T");
    server.addMessage(mail("ours"));
    auto session = OpenMailSession(MailProtocol::Imap, {server.address(), "bob", "s3cret"});
    session->SelectMailbox("INBOX");
    session->Delete(2);
    session->Expunge();
    EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{"T"}));
}

TEST(ImapSession, LogsInWithPasswordsThatNeedQuotingOrLiterals)
{
    for (const std::string password : {"a \"quoted\" \\pass", "pässwörd"}) {
        qvtest::DovecotServer server;
        QVTEST_START_SERVER(server.start(Protocol::Imap, password));
        auto session = OpenMailSession(MailProtocol::Imap, {server.address(), "bob", password});
        session->SelectMailbox("INBOX");
        EXPECT_EQ(session->MessageCount(), 0) << password;
        session->Logout();
    }
}

TEST(MailSession, ASilentServerTimesOutAndAnAbortEndsTheWait)
{
    qvtest::SilentListener silent;
    NetTimeouts quick;
    quick.Response = std::chrono::milliseconds(300);
    for (const MailProtocol protocol : {MailProtocol::Pop3, MailProtocol::Imap}) {
        try {
            OpenMailSession(protocol, {silent.address(), "bob", "s3cret"}, quick);
            FAIL() << "a server that never greets was accepted";
        } catch (const Exception &e) {
            EXPECT_NE(std::string(e.what()).find("did not answer in time"), std::string::npos) << e.what();
        }
        int checks = 0;
        const AbortCheck abort = [&checks] {
            if (++checks > 2)
                throw Exception("Aborted");
        };
        try {
            OpenMailSession(protocol, {silent.address(), "bob", "s3cret"}, {}, abort);
            FAIL() << "the abort check was never asked";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Aborted");
        }
    }
}

TEST(MailSession, ARefusedConnectionSaysSo)
{
    const qvtest::RefusingPort refusing;
    const std::string closed = refusing.address();
    try {
        OpenMailSession(MailProtocol::Pop3, {closed, "bob", "s3cret"});
        FAIL() << "connected to a closed port";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
}

TEST(ImapSession, AnExaminedMailboxIsReadWithoutMarkingAnything)
{
    qvtest::DovecotServer server;
    QVTEST_START_SERVER(server.start(Protocol::Imap));
    server.addMessage(mail("unread"));
    auto session = OpenMailSession(MailProtocol::Imap, {server.address(), "bob", "s3cret"});
    session->SelectMailbox("INBOX", true);
    EXPECT_EQ(wholeMessage(*session, 1), mail("unread"));
    session->Logout();
    EXPECT_EQ(server.messageFlags(), (std::vector<std::string>{""}));
}

TEST(ImapSession, NumbersNoMailboxCouldHoldAreRefused)
{
    struct Case {
        std::map<std::string, std::string> untagged;
        std::string error;
    };
    const Case cases[] = {
        // Counts that once sized the message map: gigabytes of memory, or a negative size.
        {{{"SELECT", "* 4294967295 EXISTS\r\n"}}, "announced 4294967295 messages in \"INBOX\", more than a mailbox"},
        {{{"SELECT", "* 2147483648 EXISTS\r\n"}}, "announced 2147483648 messages"},
        {{{"SELECT", "* 99999999999 EXISTS\r\n"}}, "announced 99999999999 messages"},
        {{{"SELECT", "* 16777217 EXISTS\r\n"}}, "announced 16777217 messages"},
        // A UID beyond 32 bits, once cut to 1, names no message at all.
        {{{"SELECT", "* 1 EXISTS\r\n"},
          {"FETCH", "* 1 FETCH (UID 4294967297)\r\n"},
          {"UID", "* 1 FETCH (UID 1 FLAGS () BODY[HEADER] \"Subject: another\")\r\n"}},
         "Message 1 no longer exists on the server."},
        // Only a message's content may be larger than a reply kept in memory.
        {{{"SELECT", "* 1 EXISTS\r\n"},
          {"FETCH", "* 1 FETCH (UID 1)\r\n"},
          {"UID", "* 1 FETCH (UID 1 FLAGS () BODY[HEADER] {99999999}\r\n"}},
         "sent a response of more than 16 MiB."},
    };
    for (const Case &c : cases) {
        qvtest::ScriptedMailServer peer({.protocol = qvtest::ScriptedMailServer::Protocol::Imap, .script = c.untagged});
        try {
            auto session = OpenMailSession(MailProtocol::Imap, {peer.address(), "bob", "s3cret"});
            session->SelectMailbox("INBOX");
            session->Header(1);
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const Exception &e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// What one command's replies hold in memory is bounded in total and at what
// it costs: floods that once took gigabytes, though each response or the
// bytes counted stayed under the limit, end the session naming the server.
// Responses the command does not keep are dropped as they come, and only
// what one command receives in all bounds them.
TEST(ImapSession, WhatOneCommandHoldsIsBoundedByWhatItCosts)
{
    using Scripted = qvtest::ScriptedMailServer;
    const std::uint64_t MiB = 1024 * 1024;
    const std::string headerFetch = "UID FETCH 1 (FLAGS";
    const std::string literals = "* 1 FETCH (UID 1 BODY[HEADER] {0}\r\n";
    struct Case {
        std::string name;
        Scripted::Options::Flood flood;
        std::size_t messages;
        std::string result; // what the work gave, after "The server <address>" when it begins with a blank
    };
    const Case cases[] = {
        // What a command does not keep costs nothing: 40,000 messages flagged
        // by another client while the header is fetched.
        {"other messages' flags before the header's OK",
         {headerFetch, "", "* 40000 FETCH (FLAGS (\\Seen \\Flagged))\r\n", 40000 * 41, ""}, 1, "1 messages"},
        // Yet no command receives without end.
        {"long status lines before the header's OK",
         {headerFetch, "", "* OK " + std::string(64 * 1024, 'x') + "\r\n", 257 * MiB, ""}, 1,
         " sent more than 256 MiB in reply to one command."},
        // Counted by their bytes, under the limit.
        {"one response of empty literals", {headerFetch, literals, "{0}\r\n", 15 * MiB, ")\r\n"}, 1,
         " sent a response of more than 16 MiB."},
        {"one line of small values", {headerFetch, literals, " a", 7 * MiB, ")\r\n"}, 1,
         " sent a response of more than 16 MiB."},
        // One response a message, the map of a large mailbox and an expunge are taken as they come.
        {"a mailbox of 300,000 messages", {"UID EXPUNGE", "", "* 1 EXPUNGE\r\n", 300000 * 13, ""}, 300000,
         "300000 messages"},
    };
    for (const Case &c : cases) {
        Scripted peer({.protocol = Scripted::Protocol::Imap,
                       .messages = std::vector<Scripted::Message>(c.messages, {mail("one")}),
                       .flood = c.flood});
        const std::string result = inChildWithLittleMemory(256 * MiB, [&] {
            auto session = OpenMailSession(MailProtocol::Imap, {peer.address(), "bob", "s3cret"});
            session->SelectMailbox("INBOX");
            session->Header(1);
            session->Delete(1);
            session->Expunge();
            return std::to_string(session->MessageCount()) + " messages";
        });
        EXPECT_EQ(result, (c.result.front() == ' ' ? "The server " + peer.address() : "") + c.result) << c.name;
    }
}

// A FETCH of another message that comes first, unsolicited or mixed up,
// once gave its content as the message asked for: the wrong attachments
// saved, and with deletion on, the message deleted unsaved.
TEST(ImapSession, AnotherMessagesContentIsNeverTakenForTheOneAskedFor)
{
    const std::string other = "Subject: other\r\n\r\nx";
    const std::string own = "Subject: own\r\n\r\nHello.";
    const std::string ownFetch = "* 1 FETCH (UID 5 BODY[] {" + std::to_string(own.size()) + "}\r\n" + own + ")\r\n";
    const std::string otherContent = "BODY[] {" + std::to_string(other.size()) + "}\r\n" + other;
    const std::string large(MaxHeldReply + 1, 'x');
    struct Case {
        std::string name;
        std::string reply; // the untagged lines of UID FETCH 5 BODY[]
        std::string result; // the content taken, or the error, after "The server <address>" if it begins with " "
    };
    const Case cases[] = {
        {"own", ownFetch, own},
        {"another UID first", "* 2 FETCH (UID 6 " + otherContent + ")\r\n" + ownFetch, own},
        {"UIDs only in a list or a string before it",
         "* 2 FETCH (FLAGS (UID 5) X-LABEL \"UID 5\" UID 6 " + otherContent + ")\r\n" + ownFetch, own},
        {"a UID that is no number", "* 2 FETCH (UID 5x " + otherContent + ")\r\n" + ownFetch, own},
        {"own UID after the content",
         "* 1 FETCH (BODY[] {" + std::to_string(own.size()) + "}\r\n" + own + " UID 5)\r\n", own},
        {"another UID after the content", "* 2 FETCH (" + otherContent + " UID 6)\r\n" + ownFetch,
         " sent the content of another message in place of message 1."},
        {"content outside a FETCH", "* OK " + otherContent + "\r\n" + ownFetch,
         " sent the content of another message in place of message 1."},
        {"only another UID", "* 2 FETCH (UID 6 " + otherContent + ")\r\n",
         "Message 1 no longer exists on the server."},
        // Skipped, and yet it must not keep the run going without end.
        {"more of other content than a reply may hold",
         "* 2 FETCH (UID 6 BODY[] {" + std::to_string(large.size()) + "}\r\n" + large + ")\r\n" + ownFetch,
         " sent more than 16 MiB in reply to one command."},
    };
    for (const Case &c : cases) {
        qvtest::ScriptedMailServer peer({.protocol = qvtest::ScriptedMailServer::Protocol::Imap,
                                         .script = {{"SELECT", "* 2 EXISTS\r\n"},
                                                    {"FETCH", "* 1 FETCH (UID 5)\r\n* 2 FETCH (UID 6)\r\n"},
                                                    {"UID", c.reply}}});
        auto session = OpenMailSession(MailProtocol::Imap, {peer.address(), "bob", "s3cret"});
        session->SelectMailbox("INBOX");
        std::string taken;
        try {
            session->Message(1, [&](std::string_view bytes) { taken += bytes; });
            EXPECT_EQ(taken, c.result) << c.name;
        } catch (const Exception &e) {
            // What reached the sink of a failed fetch is thrown away with it.
            EXPECT_EQ(e.what(), (c.result.front() == ' ' ? "The server " + peer.address() : "") + c.result) << c.name;
        }
    }
}

// A count read leniently ("0x10" as 0, "-3" as none) passed for an empty
// mailbox, and the run reported success having fetched nothing.
TEST(MailSession, AMessageCountThatIsNoDecimalNumberIsAProtocolError)
{
    using Scripted = qvtest::ScriptedMailServer;
    struct Case {
        Scripted::Protocol protocol;
        std::string reply; // POP3: after "+OK "; IMAP: the untagged line of SELECT
        int count; // -1: refused
    };
    const Case cases[] = {
        {Scripted::Protocol::Pop3, "-1 0", -1},
        {Scripted::Protocol::Pop3, "x 0", -1},
        {Scripted::Protocol::Pop3, "", -1},
        {Scripted::Protocol::Pop3, "99999999999 0", -1},
        {Scripted::Protocol::Pop3, "0x10 0", -1},
        {Scripted::Protocol::Pop3, "2", -1},
        {Scripted::Protocol::Pop3, "2 34x", -1},
        {Scripted::Protocol::Pop3, "2 340", 2},
        {Scripted::Protocol::Pop3, "2 340 octets", 2},
        {Scripted::Protocol::Imap, "* -3 EXISTS", -1},
        {Scripted::Protocol::Imap, "* 0x10 EXISTS", -1},
        {Scripted::Protocol::Imap, "* 3a EXISTS", -1},
        {Scripted::Protocol::Imap, "* 2 EXISTS", 2},
    };
    for (const Case &c : cases) {
        const bool imap = c.protocol == Scripted::Protocol::Imap;
        Scripted peer({.protocol = c.protocol,
                       .script = {{imap ? "SELECT" : "STAT", (imap ? "" : "+OK ") + c.reply + "\r\n"}}});
        try {
            auto session = OpenMailSession(imap ? MailProtocol::Imap : MailProtocol::Pop3,
                                           {peer.address(), "bob", "s3cret"});
            if (imap)
                session->SelectMailbox("INBOX");
            const int count = session->MessageCount();
            EXPECT_EQ(count, c.count) << "\"" << c.reply << "\" read as " << count << " messages";
        } catch (const Exception &e) {
            EXPECT_EQ(c.count, -1) << c.reply << ": " << e.what();
            EXPECT_EQ(std::string(e.what()),
                      "The server " + peer.address() + " sent a message count that is no number: \"" + c.reply + "\".");
        }
    }
}

TEST(Pop3Session, AHeaderBlockTooLargeToHoldIsRefused)
{
    std::string lines;
    while (lines.size() <= MaxHeldReply)
        lines += "X-Filler: " + std::string(1000, 'x') + "\r\n";
    qvtest::ScriptedMailServer peer({.script = {{"TOP", "+OK\r\n" + lines + ".\r\n"}}});
    auto session = OpenMailSession(MailProtocol::Pop3, {peer.address(), "bob", "s3cret"});
    try {
        session->Header(1);
        FAIL() << "a header block of " << lines.size() << " bytes was kept";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("sent more than a header can hold"), std::string::npos) << e.what();
    }
}

// Servers that keep every single read short yet never finish a reply: the
// session ends within the limits and sends nothing more to the server.
TEST(MailSession, ADrippingOrStalledServerTimesOutAndIsNotWaitedForAgain)
{
    using Scripted = qvtest::ScriptedMailServer;
    NetTimeouts quick;
    quick.Response = std::chrono::milliseconds(400);
    quick.LowSpeed = std::chrono::milliseconds(400);
    struct Case {
        Scripted::Protocol protocol;
        std::string verb;
        std::string command;
        bool dripAfterFirstLine; // the reply's first line whole, the message dripping
        bool stall;
    };
    const Case cases[] = {
        {Scripted::Protocol::Pop3, "RETR", "RETR", false, false},
        {Scripted::Protocol::Pop3, "RETR", "RETR", true, false},
        {Scripted::Protocol::Pop3, "RETR", "RETR", false, true},
        {Scripted::Protocol::Imap, "UID", "UID FETCH 1 BODY[]", false, false},
        {Scripted::Protocol::Imap, "UID", "UID FETCH 1 BODY[]", true, false},
        {Scripted::Protocol::Imap, "UID", "UID FETCH 1 BODY[]", false, true},
    };
    for (const Case &c : cases) {
        const std::string name = c.verb + (c.stall ? " stalling" : c.dripAfterFirstLine ? " message drip" : " drip");
        Scripted peer({.protocol = c.protocol,
                       .messages = {{mail("slow", std::string(2000, 'x') + "\r\n")}},
                       .dripAt = c.stall ? "" : c.command,
                       .dripAfterFirstLine = c.dripAfterFirstLine,
                       .dripInterval = std::chrono::milliseconds(20),
                       .stallAt = c.stall ? c.command : ""});
        const bool imap = c.protocol == Scripted::Protocol::Imap;
        auto session = OpenMailSession(imap ? MailProtocol::Imap : MailProtocol::Pop3,
                                       {peer.address(), "bob", "s3cret"}, quick);
        if (imap)
            session->SelectMailbox("INBOX");
        const auto start = std::chrono::steady_clock::now();
        try {
            wholeMessage(*session, 1);
            ADD_FAILURE() << name << ": the message came";
        } catch (const Exception &e) {
            EXPECT_NE(std::string(e.what()).find("did not answer in time"), std::string::npos) << name << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
        EXPECT_THROW(session->Logout(), Exception) << name;
        EXPECT_EQ(peer.commands().back(), c.verb) << name;
    }
}
