/*
 * Checks ScrambleText and UnscrambleText on empty text and on one fully worked encoding, then
 * round-trips control, high and non-ASCII bytes. It also checks that damaged or too-short input
 * unscrambles to an empty string.
 */
#include "framework/text/TextScramble.h"

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace std::string_literals;

TEST(TextScramble, KnownFormsAndRoundTrips)
{
    EXPECT_EQ(ScrambleText(""), " ");
    EXPECT_EQ(UnscrambleText(ScrambleText("")), "");
    EXPECT_EQ(UnscrambleText(""), "");

    // "abcdefg" is regrouped to "cbafedg", then each byte mirrored.
    std::string expected;
    unsigned sum = 0;
    for (const char c : "cbafedg"s) {
        expected += static_cast<char>(287 - static_cast<unsigned char>(c));
        sum += static_cast<unsigned char>(expected.back());
    }
    // The final byte is computed from the sum of the encoded bytes, so any change to the encoding
    // shows up here.
    expected += static_cast<char>(sum % 256 % 223 + 32);
    EXPECT_EQ(ScrambleText("abcdefg"), expected);

    for (const std::string &text : {"a"s, "ab"s, "abc"s, "About Quorvix\r\n\x01\x1f"s, "\xff\xfe\x20 ünï"s})
        EXPECT_EQ(UnscrambleText(ScrambleText(text)), text);

    std::string damaged = ScrambleText("Copyright");
    // Altering a single byte breaks the final byte's check, so UnscrambleText returns "" rather
    // than partial text.
    damaged[2] = static_cast<char>(damaged[2] + 1);
    EXPECT_EQ(UnscrambleText(damaged), "");
    EXPECT_EQ(UnscrambleText("x"), "");
}

} // namespace
