#include "platform/Codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Codepage, ConvertsBothWaysAndMarksWhatCp437CannotHold)
{
    struct Case {
        const char *cp437;
        const char *utf8;
    } cases[] = {
        {"", ""},
        {"plain ASCII\r\n\t~", "plain ASCII\r\n\t~"},
        {"\x82t\x82", "été"},                  // accented letters
        {"\x84rv\x92\x9b", "ärvÆ¢"},
        {"\xe1\xe0\xe3\xf8\x9c", "ßαπ°£"},      // Greek, symbols
        {"\xc9\xcd\xbb\xdb\xff", "╔═╗█\u00a0"}, // box drawing, no-break space
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qv::Cp437ToUtf8(c.cp437), c.utf8) << c.utf8;
        EXPECT_EQ(qv::Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
    }
}

TEST(Codepage, EveryCp437ByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(qv::Utf8ToCp437(qv::Cp437ToUtf8(all)), all);
}

TEST(Codepage, UnrepresentableCharactersAndBrokenUtf8BecomeOneQuestionMarkEach)
{
    struct Case {
        std::string utf8;
        std::string cp437;
    } cases[] = {
        {"őrző", "?rz?"},                 // Hungarian double acute: not in CP437
        {"a€b😀c", "a?b?c"},              // 3- and 4-byte characters
        {"x\xff" "y", "x?y"},             // stray byte
        {"x\xc3", "x?"},                  // sequence cut at the end
        {"\xe2\x82" "z", "??z"},          // sequence cut in the middle
        {std::string("n\0l", 3), std::string("n\0l", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qv::Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

} // namespace
