#include "platform/net/ProtocolText.h"

#include "platform/Exception.h"
#include "platform/net/FtpSession.h"
#include "platform/net/HttpDownload.h"
#include "platform/net/MailSession.h"
#include "support/NetServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

// Every session refuses CR, LF and NUL in what it would put on a protocol
// line before it connects: the server here is a closed port, so a check made
// too late shows up as "Connection refused" instead.
TEST(RefuseLineBreaks, EverySessionChecksBeforeConnecting)
{
    const qvtest::RefusingPort refusing;
    const std::string closed = refusing.address();
    qvtest::TempDir local;
    const std::string target = (local / "x").string();
    for (const std::string &injected : {std::string("\r\nDELE 1"), std::string("\nDELE 1"), std::string("\rDELE 1"),
                                        std::string("\0DELE 1", 7)}) {
        const std::pair<const char *, std::function<void()>> cases[] = {
            {"pop3 user", [&] { OpenMailSession(MailProtocol::Pop3, {closed, "bob" + injected, "pw"}); }},
            {"pop3 password", [&] { OpenMailSession(MailProtocol::Pop3, {closed, "bob", "pw" + injected}); }},
            {"imap user", [&] { OpenMailSession(MailProtocol::Imap, {closed, "bob" + injected, "pw"}); }},
            {"imap password", [&] { OpenMailSession(MailProtocol::Imap, {closed, "bob", "pw" + injected}); }},
            {"mail server", [&] { OpenMailSession(MailProtocol::Imap, {closed + injected, "bob", "pw"}); }},
            {"ftp user", [&] { FtpSession({closed, "bob" + injected, "pw"}); }},
            {"ftp password", [&] { FtpSession({closed, "bob", "pw" + injected}); }},
            {"ftp server", [&] { FtpSession({closed + injected, "bob", "pw"}); }},
            {"http address", [&] { HttpDownload("http://" + closed + "/a" + injected, target); }},
        };
        for (const auto &[what, call] : cases) {
            try {
                call();
                ADD_FAILURE() << what << " accepted a line break";
            } catch (const Exception &e) {
                const std::string message = e.what();
                EXPECT_NE(message.find("line breaks"), std::string::npos) << what << ": " << message;
                EXPECT_EQ(message.find("DELE"), std::string::npos) << what << ": " << message;
            }
        }
    }
    EXPECT_NO_THROW(RefuseLineBreaks("password", "tab\tand spaces and ü are fine"));
}

TEST(HideSecret, ReplacesEveryWholeOccurrence)
{
    const struct {
        const char *text, *secret, *hidden;
    } cases[] = {
        {"PASS pw refused, pw unknown", "pw", "PASS *** refused, *** unknown"},
        {"a**b", "*", "a******b"},
        {"nothing to hide", "", "nothing to hide"},
        // Inside a word it is no echo of the password, and hiding it garbles the text.
        {"530 Authentication failed.", "e", "530 Authentication failed."},
        {"user 'e' unknown, e.", "e", "user '***' unknown, ***."},
        {"no pwd, pw2 or PW", "pw", "no pwd, pw2 or PW"},
        // Ends that are no word characters may touch anything.
        {"bad:%s3c!:x", "%s3c!", "bad:***:x"},
        {"s3cret s3crets3cret", "s3cret", "*** s3crets3cret"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HideSecret(c.text, c.secret), c.hidden) << c.text;
}
