#include "framework/text/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace qv;

TEST(CleanErrorMessage, Cases)
{
    const struct {
        std::string message;
        std::string cleaned;
    } cases[] = {
        {"Socket Error # 10061\r\nConnection refused.", "Connection refused."},
        {"socket error # 111\r\nConnection refused.", "Connection refused."},
        // Nothing after the number: the whole message, line breaks blanked.
        {"Socket Error # 10054\r\n", "Socket Error # 10054  "},
        {"socket error", "socket error"},
        {"", "Unknown Error"},
        // Other messages are kept whole, line breaks included.
        {"5.7.8 Authentication credentials invalid", "5.7.8 Authentication credentials invalid"},
        {"Host not found\r\nsecond line", "Host not found\r\nsecond line"},
        // Letters beyond ASCII end the skipped prefix, and are never cut in half.
        {"Socket Error # 1\r\nÉchec de connexion.", "Échec de connexion."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanErrorMessage(c.message), c.cleaned) << c.message;
}

TEST(CleanErrorMessage, SocketErrorMessageCleansToTheSystemText)
{
    EXPECT_EQ(SocketErrorMessage(ECONNREFUSED), "Socket Error # " + std::to_string(ECONNREFUSED) +
                                                    "\r\nConnection refused.");
    EXPECT_EQ(CleanErrorMessage(SocketErrorMessage(ECONNREFUSED)), "Connection refused.");
}
