/*
 * Checks the production nibble cipher against the test suite's own reference transcription over
 * several key pairs and lengths. It also checks that the cipher round-trips, keeps the size, works
 * in place and per block, and that the CRC-32 helper gives known values. Each test seeds its own
 * generator, so the random data is the same on every run.
 */
#include "framework/store/NibbleCipher.h"
#include "RecordReference.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qv::CipherString;

// The record decoder's own transcription of the cipher, kept apart from the
// production code so that a slip in either one shows.
std::string referenceCipher(const std::string &data, const std::string &k1, const std::string &k2, bool enc)
{
    // The reference takes a decipher flag rather than an encipher flag, hence the negation. Both
    // sides build their state from the same two keys before any data byte is processed.
    return recordref::Nibbles(k1, k2).run(data, !enc);
}

TEST(NibbleCipher, EmptyKeysGiveTheKnownBytes)
{
    const std::string zeros("\x00\x00", 2);
    EXPECT_EQ(CipherString(zeros, "", "", true), "\x13\x23");
    EXPECT_EQ(CipherString("\x13\x23", "", "", false), zeros);
    // Empty input gives empty output whatever the keys.
    EXPECT_EQ(CipherString("", "k", "l", true), "");
}

TEST(NibbleCipher, RoundTripsAndAgreesWithTheReference)
{
    std::mt19937 rng(7);
    // The pairs cover both keys empty, each key empty alone, both set, and a first key with a zero
    // byte inside. That last key is built with an explicit length so the zero byte is kept.
    const std::pair<std::string, std::string> keys[] = {
        {"", ""}, {"sreginbrah_", ""}, {"", "sboJ\\llevonraT"}, {"sreginbrah_", "sboJ\\llevonraT\\ERAWTFOS"},
        {std::string("\xff\x00\x10", 3), "x"}};
    for (const auto &[k1, k2] : keys) {
        // Lengths 1 and 2 are tiny inputs; 1023 and 1025 sit just either side of 1024, the block
        // size used in EachBlockAsIfAlone.
        for (size_t length : {size_t(1), size_t(2), size_t(1023), size_t(1025)}) {
            std::string data(length, '\0');
            for (char &c : data)
                c = static_cast<char>(rng());
            const std::string enciphered = CipherString(data, k1, k2, true);
            // The size is asserted first, so a length mismatch stops the test before the byte
            // comparisons.
            ASSERT_EQ(enciphered.size(), data.size());
            EXPECT_EQ(enciphered, referenceCipher(data, k1, k2, true));
            EXPECT_EQ(CipherString(enciphered, k1, k2, false), data);
        }
    }
}

TEST(NibbleCipher, OnlyTheLowNibbleOfAStepInputCounts)
{
    qv::NibbleCipherState a, b;
    qv::NibbleKeySetup("", "", a);
    qv::NibbleKeySetup("", "", b);
    // The high nibble is discarded. With identical fresh states, inputs 0x05 and 0xF5 must give
    // the same output and leave the same j.
    EXPECT_EQ(qv::NibbleStep(0x05, a, false), qv::NibbleStep(0xF5, b, false));
    EXPECT_EQ(a.j, b.j);
}

TEST(NibbleCipher, BufferFormWorksInPlaceAndIgnoresNonPositiveCounts)
{
    std::string buffer = "payload";
    // Counts of zero and below must leave the buffer untouched.
    qv::CipherBuffer(buffer.data(), 0, "a", "b", true);
    qv::CipherBuffer(buffer.data(), -3, "a", "b", true);
    EXPECT_EQ(buffer, "payload");
    // The in-place result must equal the string form on the same input.
    qv::CipherBuffer(buffer.data(), static_cast<std::ptrdiff_t>(buffer.size()), "a", "b", true);
    EXPECT_EQ(buffer, CipherString("payload", "a", "b", true));
}

// Blocks ciphered together (several at once where there are enough) give
// each block's bytes as ciphered alone.
TEST(NibbleCipher, EachBlockAsIfAlone)
{
    std::mt19937 rng(11);
    // The cases are nine full blocks plus a 300-byte tail, exactly four and exactly three blocks,
    // 100 bytes in blocks of 7 (14 full blocks and a 2-byte tail), and fewer bytes than one block.
    const struct {
        size_t count, blockSize;
    } cases[] = {{9 * 1024 + 300, 1024}, {4 * 1024, 1024}, {3 * 1024, 1024}, {100, 7}, {5, 1024}};
    for (const auto &c : cases) {
        std::string data(c.count, '\0');
        for (char &byte : data)
            byte = static_cast<char>(rng());
        for (const bool encipher : {true, false}) {
            // Each direction starts from a fresh copy of the original data.
            std::string blocks = data;
            qv::CipherBlocks(blocks.data(), blocks.size(), c.blockSize, "drowssap", "key", encipher);
            for (size_t at = 0; at < c.count; at += c.blockSize) {
                const std::string alone = data.substr(at, c.blockSize);
                // At the tail, substr returns only the remaining bytes, so the last partial block
                // must also match ciphering it alone.
                ASSERT_EQ(blocks.substr(at, c.blockSize), CipherString(alone, "drowssap", "key", encipher))
                    << c.count << "/" << c.blockSize << " at " << at;
            }
        }
    }
}

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(qv::Crc32OfString(""), 0u);
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", and the empty string gives 0.
    EXPECT_EQ(qv::Crc32OfString("abc"), 0x352441C2u);
    EXPECT_EQ(qv::Crc32OfString("123456789"), 0xCBF43926u);
}

} // namespace
