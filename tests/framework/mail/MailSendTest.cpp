#include "framework/mail/MailSend.h"

#include "platform/net/CurlLibrary.h"
#include "support/NetServerSmtp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace qv;

namespace {

const qvtest::SmtpLogin Login{"bob", "s3cret"};

TMailMessage shortMessage()
{
    TMailMessage message;
    message.From = {"Jobs", "jobs@example.org"};
    message.To = ParseAddressList("ops@example.com");
    message.Subject = "Test";
    message.Body = "Hello";
    return message;
}

// shortMessage() with a file of the given size, written here, attached.
TMailMessage messageWithFile(const std::filesystem::path &file, std::size_t bytes)
{
    qvtest::writeFile(file, std::string(bytes, 'x'));
    TMailMessage message = shortMessage();
    message.AddAttachment(file);
    return message;
}

// A second to answer; lowSpeedBytes in every 2 s once the message goes out.
TMailTimeouts shortTimeouts(std::uint64_t lowSpeedBytes)
{
    TMailTimeouts timeouts;
    timeouts.Connect = std::chrono::seconds(2);
    timeouts.Response = std::chrono::seconds(1);
    timeouts.LowSpeed = std::chrono::seconds(2);
    timeouts.LowSpeedBytes = lowSpeedBytes;
    return timeouts;
}

// How the server below reads the message.
enum class DataRead { Whole, Slowly, SlowlyForAWhile, Never, WholeUnanswered };

// An SMTP server that answers one connection and then drips: the reply to
// the command that begins with dripAt comes a byte every interval after its
// first line, or the message is read at 50 KB a second (for the first few
// seconds only, then at once: a slow link whose end is no test of patience),
// or not at all, or whole without a reply to its end. It gives up after a while, so a client that never does
// cannot hang the test.
class DrippingSmtpServer {
public:
    DrippingSmtpServer(std::string dripAt, DataRead read) : dripAt_(std::move(dripAt)), read_(read)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Small buffers, so a slow reader holds the sender back soon.
        const int small = 16384;
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~DrippingSmtpServer()
    {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    bool pastDeadline() const { return stopping_ || std::chrono::steady_clock::now() > deadline_; }

    // Up to max bytes once some arrive; empty when the client or the time is gone.
    std::string receive(int fd, std::size_t max)
    {
        while (!pastDeadline()) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, std::min(max, sizeof buffer), 0);
            return got > 0 ? std::string(buffer, std::size_t(got)) : std::string();
        }
        return {};
    }

    bool reply(int fd, const std::string &command, const std::string &text)
    {
        const bool drip = !dripAt_.empty() && command.rfind(dripAt_, 0) == 0;
        const std::size_t firstLine = drip ? text.find('\n') + 1 : text.size();
        if (::send(fd, text.data(), firstLine, MSG_NOSIGNAL) < 0)
            return false;
        for (std::size_t i = firstLine; i < text.size(); ++i) {
            std::this_thread::sleep_for(Interval);
            if (pastDeadline() || ::send(fd, &text[i], 1, MSG_NOSIGNAL) < 0)
                return false;
        }
        return true;
    }

    void serve()
    {
        int fd = -1;
        while (fd < 0 && !pastDeadline()) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0)
                fd = ::accept(listener_, nullptr, nullptr);
        }
        if (fd < 0)
            return;
        // A long EHLO reply: plenty to drip.
        std::string ehlo = "250-localhost\r\n";
        for (int i = 0; i < 50; ++i)
            ehlo += "250-X-PADDING-" + std::to_string(i) + "\r\n";
        ehlo += "250 8BITMIME\r\n";
        std::string pending;
        bool ok = reply(fd, "", "220 localhost ready\r\n");
        while (ok) {
            const auto end = pending.find("\r\n");
            if (end == std::string::npos) {
                const std::string more = receive(fd, 4096);
                ok = !more.empty();
                pending += more;
                continue;
            }
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 2);
            if (command.rfind("EHLO", 0) == 0)
                ok = reply(fd, command, ehlo);
            else if (command.rfind("DATA", 0) == 0)
                ok = reply(fd, command, "354 go ahead\r\n") && readData(fd, pending) &&
                     (read_ == DataRead::WholeUnanswered ? silentUntilGivenUp()
                                                         : reply(fd, ".", "250 2.0.0 queued as 12345\r\n"));
            else if (command.rfind("QUIT", 0) == 0)
                ok = reply(fd, command, "221 2.0.0 bye\r\n") && false;
            else
                ok = reply(fd, command, "250 2.1.0 ok\r\n");
        }
        ::close(fd);
    }

    bool silentUntilGivenUp()
    {
        while (!pastDeadline())
            std::this_thread::sleep_for(Interval);
        return false;
    }

    bool readData(int fd, std::string &pending)
    {
        while (read_ == DataRead::Never && !pastDeadline())
            std::this_thread::sleep_for(Interval);
        const auto slowUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (pending.find("\r\n.\r\n") == std::string::npos) {
            // Only what may begin the message's end is kept: searching the
            // whole message again after each read would hold the sender back.
            if (pending.size() > 4)
                pending.erase(0, pending.size() - 4);
            const bool slowly = read_ == DataRead::Slowly ||
                                (read_ == DataRead::SlowlyForAWhile && std::chrono::steady_clock::now() < slowUntil);
            if (slowly)
                std::this_thread::sleep_for(Interval);
            const std::string more = receive(fd, slowly ? 5000 : 4096);
            if (more.empty())
                return false;
            pending += more;
        }
        pending.erase(0, pending.find("\r\n.\r\n") + 5);
        return true;
    }

    static constexpr std::chrono::milliseconds Interval{100};
    const std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string dripAt_;
    DataRead read_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace

TEST(SendMailSMTP, DeliversEnvelopeAndMessageWithAttachments)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start(Login));
    qvtest::TempDir files;
    qvtest::writeFile(files / "report.csv", "a;b\r\n1;2\r\n");
    qvtest::writeFile(files / "Übersicht März.txt", "Grüße\n.\nEnde\n");

    TMailMessage message;
    message.From = {"Quorvix Jobs", "jobs@example.org"};
    message.To = ParseAddressList("ops@example.com; Desk <desk@example.com>");
    message.CC = ParseAddressList("audit@example.com");
    message.BCC = ParseAddressList("hidden@example.com");
    message.Subject = "Nightly files";
    message.Body = "Two files attached.\n.\nEnd.";
    message.AddAttachment(files / "report.csv");
    message.AddAttachment(files / "Übersicht März.txt");

    EXPECT_EQ(SendMailSMTP(smtp.address(), "", "", message), "");

    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].mailFrom, "jobs@example.org");
    EXPECT_EQ(received[0].rcptTos, (std::vector<std::string>{"ops@example.com", "desk@example.com",
                                                             "audit@example.com", "hidden@example.com"}));
    const std::string &data = received[0].data;
    EXPECT_EQ(data.find("hidden@example.com"), std::string::npos) << data;
    EXPECT_EQ(data.find("\nBcc:"), std::string::npos) << data;
    for (std::size_t i = data.find('\n'); i != std::string::npos; i = data.find('\n', i + 1))
        ASSERT_EQ(data[i - 1], '\r') << "bare line feed at " << i;

    qvtest::TempDir saved;
    const TMailMessage back = ParseMailMessage(data, saved.path());
    EXPECT_EQ(back.From, message.From);
    EXPECT_EQ(back.To, message.To);
    EXPECT_EQ(back.CC, message.CC);
    EXPECT_TRUE(back.BCC.empty());
    EXPECT_EQ(back.Subject, "Nightly files");
    ASSERT_EQ(back.Parts.size(), 3u);
    // The lone dot survived the SMTP transfer.
    EXPECT_EQ(back.Parts[0].Text, "Two files attached.\r\n.\r\nEnd.");
    EXPECT_EQ(back.Parts[1].FileName, "report.csv");
    EXPECT_EQ(qvtest::readFile(back.Parts[1].StoredPathName), "a;b\r\n1;2\r\n");
    EXPECT_EQ(back.Parts[2].FileName, "Übersicht März.txt");
    EXPECT_EQ(qvtest::readFile(back.Parts[2].StoredPathName), "Grüße\n.\nEnde\n");
}

TEST(SendMailSMTP, LogsInWithLoginOnlyWhenAPasswordIsGiven)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start(Login));

    // A user name without a password sends no AUTH at all.
    EXPECT_EQ(SendMailSMTP(smtp.address(), "bob", "", shortMessage()), "");
    EXPECT_TRUE(smtp.authAttempts().empty());

    EXPECT_EQ(SendMailSMTP(smtp.address(), "bob", "s3cret", shortMessage()), "");
    const auto attempts = smtp.authAttempts();
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].mechanism, "LOGIN");
    EXPECT_EQ(attempts[0].login, "bob");
    EXPECT_TRUE(attempts[0].accepted);

    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].login, "");
    EXPECT_EQ(received[1].login, "bob");
}

TEST(SendMailSMTP, FailuresComeBackAsCleanedText)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start(Login));

    EXPECT_EQ(SendMailSMTP(smtp.address(), "bob", "wrong", shortMessage()),
              "Login to " + smtp.address() + " failed: 5.7.8 Authentication credentials invalid");
    const qvtest::RefusingPort refusing;
    EXPECT_EQ(SendMailSMTP(refusing.address(), "", "", shortMessage()),
              "Connection refused.");
    EXPECT_TRUE(smtp.messages().empty());
}

TEST(SendMailSMTP, GivesUpOnAServerThatNeverGreets)
{
    qvtest::SilentListener silent;
    TMailTimeouts timeouts;
    timeouts.Connect = std::chrono::seconds(2);
    timeouts.Response = std::chrono::seconds(1);
    timeouts.LowSpeed = std::chrono::seconds(1);

    const auto started = std::chrono::steady_clock::now();
    const std::string error = SendMailSMTP(silent.address(), "", "", shortMessage(), timeouts);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(error, "The server " + silent.address() + " did not answer in time.");
    EXPECT_LT(took, std::chrono::seconds(10)) << error;
}

// A server that keeps a little moving is given up on as a silent one is:
// each reply whole within the reply timeout, the message LowSpeedBytes in
// every low-speed period (here 1 MiB in 2 s, which 50 KB a second falls far
// short of while curl's one byte a second is kept).
TEST(SendMailSMTP, GivesUpOnAServerThatDrips)
{
    qvtest::TempDir files;
    // More than the socket buffers hold, so a slow reader holds the client
    // back; the small one fits in them, yet must be taken all the same.
    const TMailMessage large = messageWithFile(files / "large.bin", 12 << 20);
    const TMailMessage small = messageWithFile(files / "small.bin", 200 << 10);
    const TMailTimeouts timeouts = shortTimeouts(1 << 20);
    struct Case {
        const char *what;
        std::string dripAt;
        DataRead read;
        const TMailMessage &message;
        std::string error; // after "The server " and the address when it begins with a blank
    };
    const Case cases[] = {
        {"message read slowly", "", DataRead::Slowly, large, " did not take data in time."},
        {"message never read", "", DataRead::Never, large, " did not take data in time."},
        {"small message never read", "", DataRead::Never, small, " did not take data in time."},
        {"no reply to the message's end", "", DataRead::WholeUnanswered, small, " did not answer in time."},
        {"reply dripped", "EHLO", DataRead::Whole, large, " did not answer in time."},
    };
    for (const Case &c : cases) {
        DrippingSmtpServer server(c.dripAt, c.read);
        const auto started = std::chrono::steady_clock::now();
        const std::string error = SendMailSMTP(server.address(), "", "", c.message, timeouts);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(error, c.error[0] == ' ' ? "The server " + server.address() + c.error : c.error) << c.what;
        EXPECT_LT(took, std::chrono::seconds(10)) << c.what;
    }
}

// A message that keeps moving is sent however long it takes: the reply
// timeout is for replies. Here the message moves at 50 KB a second, well
// above 16 KiB in 2 s, for three times the reply timeout: while the client
// reads it, or after, when all of it waits in the socket buffers and the
// server takes it slowly before it can answer.
TEST(SendMailSMTP, SendsAMessageThatKeepsMovingPastTheReplyTimeout)
{
    qvtest::TempDir files;
    const TMailMessage large = messageWithFile(files / "large.bin", 12 << 20);
    const TMailMessage small = messageWithFile(files / "small.bin", 150 << 10);
    const TMailTimeouts timeouts = shortTimeouts(16 << 10);
    const struct {
        const char *what;
        DataRead read;
        const TMailMessage &message;
    } cases[] = {
        {"more than the buffers hold", DataRead::SlowlyForAWhile, large},
        {"all in the buffers", DataRead::Slowly, small},
    };
    for (const auto &c : cases) {
        DrippingSmtpServer server("", c.read);
        EXPECT_EQ(SendMailSMTP(server.address(), "", "", c.message, timeouts), "") << c.what;
    }
}

TEST(SendMailSMTP, RefusesBeforeConnecting)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    qvtest::TempDir files;

    TMailMessage unreadable = shortMessage();
    unreadable.AddAttachment(files / "gone.txt");
    const std::string error = SendMailSMTP(smtp.address(), "", "", unreadable);
    EXPECT_NE(error.find("gone.txt"), std::string::npos) << error;

    TMailMessage nobody = shortMessage();
    nobody.To.clear();
    EXPECT_NE(SendMailSMTP(smtp.address(), "", "", nobody), "");

    // Nothing in the server text can smuggle in a user, a path or a bad port.
    for (const std::string &server : {smtp.host() + ":port", smtp.host() + ":70000", "user@" + smtp.address(),
                                     smtp.address() + "/x", std::string()})
        EXPECT_EQ(SendMailSMTP(server, "", "", shortMessage()).rfind("Invalid server \"" + server + "\"", 0), 0u)
            << server;
    EXPECT_TRUE(smtp.messages().empty());
}

TEST(SendMailSMTP, AcceptsHostNamesWithAndWithoutPort)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    EXPECT_EQ(SendMailSMTP("localhost:" + std::to_string(smtp.port()), "", "", shortMessage()), "");
    // Without a port the standard one is used: nothing of ours listens there.
    EXPECT_NE(SendMailSMTP(smtp.host(), "", "", shortMessage()), "");
    EXPECT_EQ(smtp.messages().size(), 1u);
}

// The phases an exchange entered, as a watcher hears them.
struct PhaseRecord {
    std::vector<TSmtpPhase> entered;
    TSmtpWatch watch()
    {
        return {[this](TSmtpPhase phase) { entered.push_back(phase); }, {}};
    }
};

TEST(SendMailSMTP, FailuresBelongToThePhaseTheyHappenIn)
{
    qvtest::SmtpServer plain;
    QVTEST_START_SERVER(plain.start(Login, {"nobody@example.com", ""}));
    qvtest::SmtpServer quitRefused;
    QVTEST_START_SERVER(quitRefused.start({}, {"", "421 4.3.0 Shutting down now"}));
    using P = TSmtpPhase;
    const qvtest::RefusingPort refusing;
    const std::string closedPort = refusing.address();
    struct Case {
        const char *what;
        std::string server;
        std::string password;
        std::string to;
        std::string error;
        std::vector<TSmtpPhase> entered;
    };
    const Case cases[] = {
        {"delivered", plain.address(), "", "ops@example.com", "", {P::Send, P::Disconnect}},
        {"login refused", plain.address(), "wrong", "ops@example.com",
         "Login to " + plain.address() + " failed: 5.7.8 Authentication credentials invalid", {}},
        {"port closed", closedPort, "", "ops@example.com", "Connection refused.", {}},
        {"recipient refused", plain.address(), "", "nobody@example.com", "5.1.1 Mailbox unavailable", {P::Send}},
        {"quit refused", quitRefused.address(), "", "ops@example.com", "4.3.0 Shutting down now",
         {P::Send, P::Disconnect}},
    };
    for (const Case &c : cases) {
        TMailMessage message = shortMessage();
        message.To = ParseAddressList(c.to);
        PhaseRecord phases;
        EXPECT_EQ(SendMailSMTP(c.server, "bob", c.password, message, {}, phases.watch()), c.error) << c.what;
        EXPECT_EQ(phases.entered, c.entered) << c.what;
    }
    EXPECT_EQ(plain.messages().size(), 1u);
    // The refused QUIT came after the message was taken.
    EXPECT_EQ(quitRefused.messages().size(), 1u);
}

TEST(SendMailSMTP, AnAbortEndsTheWaitAndComesOutUnchanged)
{
    qvtest::SilentListener silent;
    int checks = 0;
    TSmtpWatch watch;
    watch.Abort = [&checks] {
        if (++checks > 2)
            throw std::runtime_error("Aborted");
    };
    const auto started = std::chrono::steady_clock::now();
    try {
        (void)SendMailSMTP(silent.address(), "", "", shortMessage(), {}, watch);
        ADD_FAILURE() << "the abort did not come out";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Aborted");
    }
    // Far below the minute the server's silence would otherwise be waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(SendMailSMTP, RefusesLineBreaksInLoginAndEnvelopeBeforeConnecting)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start(Login));
    TMailMessage badFrom = shortMessage();
    badFrom.From.Address = "jobs@example.org>\r\nRCPT TO:<extra@example.com";
    TMailMessage badTo = shortMessage();
    badTo.To = {{"", "ops@example.com\r\nDATA"}};
    struct Case {
        std::string user, password;
        TMailMessage message;
    };
    const Case cases[] = {
        {"bob\r\nNOOP", "s3cret", shortMessage()},
        {"bob", "s3\ncret", shortMessage()},
        {"", "", badFrom},
        {"", "", badTo},
    };
    for (const Case &c : cases) {
        const std::string error = SendMailSMTP(smtp.address(), c.user, c.password, c.message);
        EXPECT_NE(error, "");
        EXPECT_EQ(error.find("s3"), std::string::npos) << error;
    }
    EXPECT_TRUE(smtp.messages().empty());
    EXPECT_TRUE(smtp.authAttempts().empty());
}

TEST(SendMailSMTP, WithoutLibcurlTheFailureIsTheReason)
{
    const std::string missing = "libquorvix-missing.so.0";
    ScopedLibraryFileName noCurl(CurlLibrary(), missing);
    EXPECT_EQ(SendMailSMTP("127.0.0.1:9", "", "", shortMessage()),
              "Cannot load " + missing + ": " + missing + ": cannot open shared object file: No such file or directory");
}

TEST(NetServerHarness, StopEndsTheServerAndRemovesItsFolder)
{
    qvtest::SmtpServer smtp;
    QVTEST_START_SERVER(smtp.start());
    const std::filesystem::path folder = smtp.dir();
    const std::string address = smtp.address();
    ASSERT_TRUE(std::filesystem::exists(folder));
    smtp.stop();
    EXPECT_FALSE(smtp.running());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(SendMailSMTP(address, "", "", shortMessage()), "Connection refused.");
}
