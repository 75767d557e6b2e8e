#include "platform/net/LazyLibrary.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

using namespace qv;

namespace {

const std::string Missing = "libquorvix-missing.so.0";

// The load's failure text, empty when every function was found.
std::string failureOf(LazyLibrary &library)
{
    try {
        library.Functions();
    } catch (const LibraryLoadError &e) {
        return e.what();
    }
    return "";
}

using Crc32 = unsigned long (*)(unsigned long, const unsigned char *, unsigned int);

unsigned long crcOfAbc(LazyLibrary &zlib)
{
    return reinterpret_cast<Crc32>(zlib.Functions()[1])(0, reinterpret_cast<const unsigned char *>("abc"), 3);
}

} // namespace

TEST(LazyLibrary, LoadsEveryFunctionOrNamesWhatIsMissingEveryTime)
{
    struct Case {
        std::string file;
        std::vector<const char *> functions;
        std::string failureStart; // empty: loads
        std::string failureEnd;
    };
    const Case cases[] = {
        {"libz.so.1", {"zlibVersion", "crc32"}, "", ""},
        {Missing, {"zlibVersion"}, "Cannot load " + Missing + ": " + Missing,
         ": cannot open shared object file: No such file or directory"},
        {"libz.so.1", {"zlibVersion", "quorvix_missing"}, "Cannot load libz.so.1: ",
         "undefined symbol: quorvix_missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + " " + c.functions.back());
        LazyLibrary library(c.file, c.functions);
        EXPECT_FALSE(library.Loaded());
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string failure = failureOf(library);
            EXPECT_EQ(failure.substr(0, c.failureStart.size()), c.failureStart);
            EXPECT_TRUE(failure.ends_with(c.failureEnd)) << failure;
            EXPECT_EQ(library.Loaded(), c.failureStart.empty());
        }
    }
}

TEST(LazyLibrary, TheFunctionsAreTheLibrarysOwn)
{
    LazyLibrary zlib("libz.so.1", {"zlibVersion", "crc32"});
    EXPECT_EQ(crcOfAbc(zlib), 0x352441c2ul);
}

TEST(LazyLibrary, ThreadsCallingFirstAtOnceAllGetTheFunctions)
{
    LazyLibrary zlib("libz.so.1", {"zlibVersion", "crc32"});
    constexpr int Threads = 8;
    std::barrier start(Threads);
    std::vector<unsigned long> crcs(Threads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            crcs[i] = crcOfAbc(zlib);
        });
    threads.clear();
    EXPECT_EQ(crcs, std::vector<unsigned long>(Threads, 0x352441c2ul));
}

TEST(LazyLibrary, AScopedFileNameLoadsFromThatFileUntilItEnds)
{
    LazyLibrary zlib("libz.so.1", {"zlibVersion", "crc32"});
    EXPECT_EQ(crcOfAbc(zlib), 0x352441c2ul);
    {
        ScopedLibraryFileName missing(zlib, Missing);
        EXPECT_FALSE(zlib.Loaded());
        EXPECT_TRUE(failureOf(zlib).starts_with("Cannot load " + Missing + ": ")) << failureOf(zlib);
    }
    EXPECT_EQ(crcOfAbc(zlib), 0x352441c2ul);
}
