#include "framework/zip/ZipSpool.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <barrier>
#include <random>
#include <thread>
#include <vector>

namespace {

// An archive's entries are read from several threads at once (an extraction),
// and the first read of each writes what the spool has gathered: the bytes go
// out once, and every reader sees them.
TEST(ZipSpool, ReadersOnSeveralThreadsSeeTheGatheredBytesWrittenOnce)
{
    constexpr size_t Readers = 8;
    std::string bytes(900 * 1024, '\0'); // stays gathered: below one write's worth
    std::mt19937 random(11);
    for (char &c : bytes)
        c = static_cast<char>(random());
    qvtest::TempDir dir;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        qv::TZipSpool spool((dir / "archive.zip").string());
        spool.Append(bytes.substr(0, 1000), bytes.substr(1000));
        std::vector<std::string> seen(Readers, std::string(bytes.size(), '\0'));
        std::barrier start(Readers);
        std::vector<std::thread> readers;
        for (size_t i = 0; i < Readers; ++i)
            readers.emplace_back([&, i] {
                start.arrive_and_wait();
                try {
                    spool.ReadInto(seen[i].data(), 0, seen[i].size());
                } catch (const std::exception &e) {
                    ADD_FAILURE() << e.what();
                }
            });
        for (std::thread &reader : readers)
            reader.join();
        ASSERT_EQ(spool.Size(), bytes.size());
        for (const std::string &got : seen)
            ASSERT_TRUE(got == bytes);
        spool.Append("tail");
        ASSERT_EQ(spool.Read(bytes.size(), 4), "tail");
    }
}

} // namespace
