#include "platform/net/CurlTransfer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace qv;

// A file's size announced in the RETR reply decides whether the download is
// whole; a size-like text in a file name once failed a good file.
TEST(AnnouncedTransferSize, OnlyTheSizeAtTheEndOfTheReplyOutsideQuotesCounts)
{
    const struct {
        const char *reply; // the text after the reply code
        std::optional<std::int64_t> size;
    } cases[] = {
        {"Opening BINARY mode data connection for f.bin (1000 bytes).", 1000},
        {"Opening BINARY mode data connection for f.bin (1000 bytes)", 1000},
        {"Opening data connection for a (5 bytes).txt (1234 bytes).", 1234},
        {"Opening data channel for file download from server of \"/a (5 bytes).txt\"", std::nullopt},
        {"Opening data channel for file download from server of \"/a (5 bytes)\"", std::nullopt},
        {"Opening data channel for \"/a (5 bytes)", std::nullopt},
        {"Opening BINARY mode data connection for f.bin", std::nullopt},
        {"(5 bytes) coming", std::nullopt},
        {"Opening for f.bin ( bytes).", std::nullopt},
        {"Opening for f.bin (-5 bytes).", std::nullopt},
        {"Opening for f.bin (99999999999999999999 bytes).", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnnouncedTransferSize(c.reply), c.size) << c.reply;
}
