/*
 * Checks SaveTextFile and LoadTextFile as a pair. Saving writes the mark and code units for the
 * chosen TextFileEncoding, and loading reports the encoding from the leading mark and returns
 * UTF-8 text with every byte kept. Out-of-range encoding values are accepted on save, and missing
 * or read-only files raise FileError.
 */
#include "framework/files/TextFile.h"
#include "platform/FileError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace qv;
using namespace std::string_literals;

TEST(TextFile, ByteOrderMarkRoundTrips)
{
    qvtest::TempDir dir;
    const std::string file = dir / "text.txt";
    // Mixes multi-byte UTF-8, a CRLF and an embedded zero. The s suffix keeps the bytes after the
    // zero in the string.
    const std::string text = "Grüße, 日本 \xF0\x9F\x98\x80 line\r\nzero\0inside"s;
    struct Case {
        TextFileEncoding saved, loaded;
        std::string mark;
    } cases[] = {
        {teNone, teNone, ""},
        {-5, teNone, ""},
        {teUtf8, teUtf8, "\xEF\xBB\xBF"},
        {teUtf16LE, teUtf16LE, "\xFF\xFE"},
        {teUtf16BE, teUtf16BE, "\xFE\xFF"},
        {7, teUtf16BE, "\xFE\xFF"},
    };
    // -5 is saved like teNone and 7 like teUtf16BE, so out-of-range values still produce a
    // readable file.
    for (const Case &c : cases) {
        SaveTextFile(file, text, c.saved);
        const std::string bytes = qvtest::readFile(file);
        EXPECT_EQ(bytes.substr(0, c.mark.size()), c.mark) << c.saved;
        // Set to 99 first, so a load that leaves encoding untouched fails the check.
        TextFileEncoding encoding = 99;
        std::string loaded;
        LoadTextFile(file, encoding, loaded);
        EXPECT_EQ(encoding, c.loaded) << c.saved;
        EXPECT_EQ(loaded, text) << "zero characters are never cut; encoding " << c.saved;
    }
}

TEST(TextFile, ExactBytes)
{
    qvtest::TempDir dir;
    const std::string file = dir / "text.txt";
    SaveTextFile(file, "A\xC3\xA9", teUtf16BE);
    // The two UTF-8 bytes after A become a single 16-bit unit, 00 E9 in big-endian order and E9 00
    // in little-endian order, each after its mark.
    EXPECT_EQ(qvtest::readFile(file), "\xFE\xFF\x00\x41\x00\xE9"s) << "no terminating zero";
    SaveTextFile(file, "A\xC3\xA9", teUtf16LE);
    EXPECT_EQ(qvtest::readFile(file), "\xFF\xFE\x41\x00\xE9\x00"s);

    struct Case {
        std::string bytes;
        TextFileEncoding encoding;
        std::string text;
    } cases[] = {
        {"\xEF\xBB" "abc", teNone, "\xEF\xBB" "abc"}, // EF BB without BF is no mark
        {"\xEF\xBB\xBF", teUtf8, ""},
        {"\xFF\xFE", teUtf16LE, ""},
        {"\xFF\xFE\x41\x00\x42"s, teUtf16LE, "AB"},   // an odd last byte is a unit of its own
        {"\xFE\xFF\x00\x41\x00\x00\x00\x42"s, teUtf16BE, "A\0B"s},
        {"", teNone, ""},
        {"\xFF", teNone, "\xFF"},
    };
    for (const Case &c : cases) {
        qvtest::writeFile(file, c.bytes);
        // Again 99, so each case has to set encoding itself, to teNone where no mark is found.
        TextFileEncoding encoding = 99;
        std::string text;
        LoadTextFile(file, encoding, text);
        EXPECT_EQ(encoding, c.encoding);
        EXPECT_EQ(text, c.text);
    }
}

TEST(TextFile, Failures)
{
    qvtest::TempDir dir;
    TextFileEncoding encoding;
    std::string text;
    // A missing file throws rather than yielding empty text.
    EXPECT_THROW(LoadTextFile(dir / "missing", encoding, text), FileError);
    const std::string file = dir / "ro.txt";
    qvtest::writeFile(file, "keep");
    chmod(file.c_str(), 0444);
    // Saving over a read-only file throws and leaves the old bytes in place.
    EXPECT_THROW(SaveTextFile(file, "new", teUtf8), FileError);
    EXPECT_EQ(qvtest::readFile(file), "keep");
}

} // namespace
