/*
 * Checks how ResolveFtpAccount turns a stored account reference into a login. It tries the record
 * key first and then an exact, case- and space-sensitive name. When neither matches it throws
 * "Unknown ftp account" followed by the reference as given. It reads PassiveMode as a boolean
 * text, where a missing value means false and an unparsable one raises EConvertError.
 */
#include "items/FtpAccountLookup.h"

#include "framework/values/TypedValueError.h"
#include "platform/Exception.h"
#include "support/FtpAccountRecord.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;

TEST(FtpAccountLookup, ByKeyElseByExactName)
{
    qvtest::storeFtpAccount("FTPLOOKUPAAAAAAA", "First", "ftp.example.com:2121", "ann", "pw1", true);
    // The second account is named after the first one's key, so resolving that key to the first
    // account proves the key lookup runs before the name lookup.
    qvtest::storeFtpAccount("FTPLOOKUPBBBBBBB", "FTPLOOKUPAAAAAAA", "other.example.com", "bob", "pw2", false);
    struct Case {
        const char *stored;
        const char *name; // "" = unknown
    };
    const Case cases[] = {
        {"FTPLOOKUPAAAAAAA", "First"}, // a key wins over a name that equals it
        {"First", "First"},
        {"first", ""}, // names compare exactly
        {"First ", ""},
        {"", ""},
        {"No such", ""},
    };
    for (const Case &c : cases) {
        // An empty expected name marks a case that must throw; the message repeats the reference
        // verbatim, even when it is empty.
        if (!*c.name) {
            try {
                ResolveFtpAccount(c.stored);
                ADD_FAILURE() << "resolved " << c.stored;
            } catch (const Exception &e) {
                EXPECT_EQ(std::string(e.what()), std::string("Unknown ftp account ") + c.stored);
            }
            continue;
        }
        const TFtpAccountLogin account = ResolveFtpAccount(c.stored);
        EXPECT_EQ(account.Name, c.name) << c.stored;
        EXPECT_EQ(account.Login.Server, "ftp.example.com:2121");
        EXPECT_EQ(account.Login.Username, "ann");
        EXPECT_EQ(account.Login.Password, "pw1");
        EXPECT_TRUE(account.Login.Passive);
    }
}

TEST(FtpAccountLookup, PassiveModeIsABooleanText)
{
    struct Case {
        const char *stored;
        bool passive;
    };
    for (const Case c : {Case{"1", true}, {"0", false}, {"True", true}, {"false", false}, {"", false}}) {
        // Each pass rewrites the whole record before setting PassiveMode, so one case's value
        // cannot leak into the next.
        qvtest::storeFtpAccount("FTPPASSIVEAAAAAA", "Passive", "h", "u", "p", false);
        qvtest::storeFtpAccountValue("FTPPASSIVEAAAAAA", "PassiveMode", c.stored); // "" removes it
        EXPECT_EQ(ResolveFtpAccount("FTPPASSIVEAAAAAA").Login.Passive, c.passive) << c.stored;
    }
    qvtest::storeFtpAccountValue("FTPPASSIVEAAAAAA", "PassiveMode", "yes");
    EXPECT_THROW(ResolveFtpAccount("FTPPASSIVEAAAAAA"), EConvertError);
}

} // namespace
