#include "platform/net/HostPort.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(ParseHostPort, SplitsAtTheFirstColonAndTrims)
{
    struct Case {
        std::string text;
        PortText noNumber;
        std::string host;
        int port;
    };
    const Case cases[] = {
        {"ftp.example.com", PortText::Refuse, "ftp.example.com", 21},
        {"ftp.example.com:2121", PortText::Refuse, "ftp.example.com", 2121},
        {"  ftp.example.com  :  2121  ", PortText::Refuse, "ftp.example.com", 2121},
        {"ftp.example.com:", PortText::Refuse, "ftp.example.com", 21},
        {"ftp.example.com:65535", PortText::Refuse, "ftp.example.com", 65535},
        {"[::1]", PortText::Refuse, "::1", 21},
        {"[fe80::1] : 990", PortText::Refuse, "fe80::1", 990},
        // What an FTP account has always meant: a port that is no number is ignored.
        {"ftp.example.com:ftp", PortText::UseDefault, "ftp.example.com", 21},
        {"ftp.example.com:21:x", PortText::UseDefault, "ftp.example.com", 21},
        {"ftp.example.com:+22", PortText::UseDefault, "ftp.example.com", 21},
    };
    for (const Case &c : cases) {
        const HostPort parsed = ParseHostPort(c.text, 21, c.noNumber);
        EXPECT_EQ(parsed.Host, c.host) << c.text;
        EXPECT_EQ(parsed.Port, c.port) << c.text;
    }
    EXPECT_EQ(ParseHostPort("[::1]:21", 1).UrlHost(), "[::1]");
    EXPECT_EQ(ParseHostPort("[::1]:21", 1).Text(), "[::1]:21");
    EXPECT_EQ(ParseHostPort("host:21", 1).Text(), "host:21");
}

TEST(ParseHostPort, RefusesWhatCannotNameAServer)
{
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"host:0", "outside 1 to 65535"},
        {"host:65536", "outside 1 to 65535"},
        {"host:-21", "outside 1 to 65535"},
        {"host:99999999999999999999", "outside 1 to 65535"},
        {"host:ftp", "no number"},
        {"host:21:x", "no number"},
        {"", "No server name"},
        {"   :21", "No server name"},
        {"[]:21", "No server name"},
        {"[::1", "closing"},
        {"[::1]x", "no port"},
        // A bare IPv6 address splits at its first colon.
        {"::1", "No server name"},
        {"host\r\nQUIT", "line breaks"},
        {std::string("host\0x", 6), "line breaks"},
    };
    for (const Case &c : cases) {
        try {
            ParseHostPort(c.text, 21);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Exception &e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.text << ": " << e.what();
        }
    }
    // A port out of range is refused even where words are ignored.
    EXPECT_THROW(ParseHostPort("host:0", 21, PortText::UseDefault), Exception);
}
