/*
 * Checks EncodeModifiedUtf7 against fixed pairs of UTF-8 input and expected output, and checks
 * that malformed UTF-8 makes it throw Exception instead of returning text.
 */
#include "platform/net/ModifiedUtf7.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(EncodeModifiedUtf7, EncodesRunsOfNonAsciiAsUtf16Base64)
{
    // ASCII passes through unchanged except "&", which becomes "&-", and empty input gives empty
    // output.
    const std::pair<std::string, std::string> cases[] = {
        {"INBOX", "INBOX"},
        {"", ""},
        {"Tom & Jerry", "Tom &- Jerry"},
        {"Grün", "Gr&APw-n"},
        {"Entwürfe/März", "Entw&APw-rfe/M&AOQ-rz"},
        {"日本語", "&ZeVnLIqe-"},
        {"~peter/mail/台北/日本語", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
        {"😀", "&2D3eAA-"},
        {"tab\there", "tab&AAk-here"},
    };
    for (const auto &[utf8, encoded] : cases)
        EXPECT_EQ(EncodeModifiedUtf7(utf8), encoded) << utf8;
}

TEST(EncodeModifiedUtf7, RefusesTextThatIsNoUtf8)
{
    for (const std::string bad : {"\xff", "Gr\xfcn", "\xc3", "\xe0\x80\xaf", "\xed\xa0\x80"})
        EXPECT_THROW(EncodeModifiedUtf7(bad), Exception) << bad;
}
