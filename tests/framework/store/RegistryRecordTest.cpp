/*
 * Checks the record format kept in registry values: text lines are joined into one string,
 * enciphered into a block with a checksum, and split into pieces for separate values, beside a
 * separate text form for nested rows. Every encode and decode here goes through the helpers below,
 * which use the same two keys, the second one made from the collection path. So a block made with
 * other keys should fail to decode. Plain bytes are checked through the recordref reference cipher
 * instead of the code under test.
 */
#include "framework/store/RegistryRecord.h"

#include "RecordReference.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

const std::string Collection = "SOFTWARE\\Tarnovell\\Quorvix\\Jobs";

// Runs the reference cipher over an encoded block so the tests can see its plain layout without
// relying on DecodeRecordBlock.
std::string plainOf(const std::string &block)
{
    return recordref::Nibbles(recordref::key1(), recordref::key2(Collection)).run(block, true);
}

std::string encode(const std::string &text)
{
    return EncodeRecordBlock(text, recordref::key1(), recordref::key2(Collection));
}

std::optional<std::string> decode(const std::string &block)
{
    return DecodeRecordBlock(block, recordref::key1(), recordref::key2(Collection));
}

} // namespace

TEST(RegistryRecord, BlockOfASingleLineIsCrcThenText)
{
    const std::string block = encode("A=1");
    // A three-character text gives seven plain bytes, four checksum bytes followed by the text.
    EXPECT_EQ(plainOf(block), std::string("\x61\x76\x2F\xB5\x41\x3D\x31", 7));
}

TEST(RegistryRecord, EmptyTextIsFourZeroBytesOfCrc)
{
    const std::string block = encode("");
    // With no text the block holds only the checksum, so it is exactly 4 bytes and still decodes
    // to an empty string rather than failing.
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(plainOf(block), std::string(4, '\0'));
    EXPECT_EQ(decode(block), std::optional<std::string>(""));
}

TEST(RegistryRecord, DecodesWhatTheReferenceEnciphers)
{
    const std::string text = "Name=x\x04Path=/a=b=c";
    // A block built and enciphered by the reference decodes with the production keys, including a
    // \x04 line break and a value holding several '=' characters.
    EXPECT_EQ(decode(recordref::encipher(recordref::plainBlock(text), Collection)), text);
}

TEST(RegistryRecord, RefusesShortDamagedOrForeignBlocks)
{
    const std::string good = encode("Name=Backup");
    std::string damaged = good;
    // Flipping one bit keeps the length unchanged, so only the checksum can reject this block.
    damaged[6] ^= 0x01;
    const struct {
        const char *what;
        std::string block;
    } cases[] = {
        {"three bytes", good.substr(0, 3)},
        {"one byte flipped", damaged},
        {"cut short", good.substr(0, good.size() - 1)},
        {"other keys", EncodeRecordBlock("Name=Backup", recordref::key1(), "other")},
    };
    // Each case must come back with no value. Three bytes cannot hold the checksum, a cut or
    // flipped block fails the check, and a block made with another second key must not pass as
    // this collection's.
    for (const auto &c : cases)
        EXPECT_FALSE(decode(c.block).has_value()) << c.what;
}

TEST(RegistryRecord, LinesJoinWith04AndSplitAtTheFirstEquals)
{
    std::string text;
    // AppendRecordLine writes name=value and puts \x04 only between lines, never before the first.
    AppendRecordLine(text, "A", "1");
    AppendRecordLine(text, "Command", "x=1=2");
    EXPECT_EQ(text, "A=1\x04" "Command=x=1=2");

    // Splitting happens at the first '=' only, so "x=1=2" stays whole, and a line with no '='
    // becomes a name with an empty value.
    const auto lines = ParseRecordText(text + "\x04" "Bare");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], (std::pair<std::string, std::string>{"Command", "x=1=2"}));
    EXPECT_EQ(lines[2], (std::pair<std::string, std::string>{"Bare", ""}));
    // Empty text gives no lines, not one empty line.
    EXPECT_TRUE(ParseRecordText("").empty());
}

TEST(RegistryRecord, SplitsBlocksAt5000Bytes)
{
    const struct {
        size_t length;
        std::vector<size_t> pieces;
    } cases[] = {{0, {}}, {4, {4}}, {5000, {5000}}, {5001, {5000, 1}}, {10000, {5000, 5000}},
                 {12345, {5000, 5000, 2345}}};
    // Pieces are at most 5000 bytes and keep their order, with only the last one shorter, and an
    // empty block gives no pieces. For example, 12345 bytes become 5000, 5000 and 2345.
    for (const auto &c : cases) {
        std::string block(c.length, '\0');
        // Bytes of k*7 differ along the block, so pieces joined in the wrong order would not
        // compare equal.
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = static_cast<char>(k * 7);
        const auto pieces = SplitRecordBlock(block);
        std::vector<size_t> sizes;
        std::string joined;
        for (const auto &p : pieces) {
            sizes.push_back(p.size());
            joined += p;
        }
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(joined, block) << c.length;
    }
    // Value names count from 1 and carry no padding.
    EXPECT_EQ(RecordValueName(1), "data1");
    EXPECT_EQ(RecordValueName(12), "data12");
}

TEST(NestedRows, TextFormUsesBytes03To01)
{
    const std::vector<TStringList> rows = {{"Type=0", "Folder=/in"}, {}, {"Type=3"}};
    // \x01 stands for '=', \x02 separates pairs within a row and \x03 separates rows. The empty
    // middle row adds no separator of its own.
    EXPECT_EQ(RowsToString(rows), "Type\x01" "0\x02" "Folder\x01/in\x03Type\x01" "3");
    EXPECT_EQ(RowsToString({}), "");
}

TEST(NestedRows, RoundTripKeepsRowsAndValuesWithEquals)
{
    const std::vector<TStringList> rows = {{"Type=0", "Command=a=b"}, {"Type=1", "Mask=*.txt"}};
    std::vector<TStringList> back;
    StringToRows(RowsToString(rows), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], rows[0]);
    EXPECT_EQ(back[1], rows[1]);
}

TEST(NestedRows, RowOfEmptyValuesIsWrittenAsNamesAndReadsBackEmpty)
{
    const std::vector<TStringList> rows = {{"A=", "B="}, {"C=3"}};
    const std::string text = RowsToString(rows);
    // A pair with an empty value is written as its name and \x01 with nothing after it. Reading
    // drops such pairs, so the first row comes back empty but still counted.
    EXPECT_EQ(text, "A\x01\x02" "B\x01\x03" "C\x01" "3");
    std::vector<TStringList> back;
    StringToRows(text, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].Empty());
    EXPECT_EQ(back[1], TStringList({"C=3"}));
}

TEST(NestedRows, ReadingAppendsAndSkipsEmptyRowsAndPairsWithout01)
{
    std::vector<TStringList> rows(1);
    // StringToRows appends after the one row already present instead of replacing it. It skips
    // empty rows between \x03 marks and pairs without \x01 such as "junk", so exactly one new row
    // is added.
    StringToRows("\x03\x03" "A\x01" "1\x02" "junk\x02\x02" "B\x01" "2\x03", rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], TStringList({"A=1", "B=2"}));
}
