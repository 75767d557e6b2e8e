/*
 * Builds and reads the stored form of registry records. Record text is kept as lines joined by
 * byte 04, and a CRC-32 frame is wrapped around it before encipherment and checked after
 * decipherment. The enciphered block is cut into values of 5000 bytes. A second, nested row format
 * packs a list of rows into one value. All of these are plain string functions with no shared
 * state.
 */
#include "framework/store/RegistryRecord.h"

#include "framework/store/NibbleCipher.h"

namespace qv {

namespace {

// The nested format uses only bytes 01 to 03, none of them 04, so a whole nested string can sit in
// one record value without cutting its line.
constexpr char RowSeparator = '\x03';
constexpr char RowLineSeparator = '\x02';
constexpr char RowNameValueSeparator = '\x01';

// Cuts text at the first sep: returns the part before it and leaves the rest
// (after sep) in text; without sep the whole text is returned and text emptied.
std::string_view cutAt(std::string_view &text, char sep)
{
    const size_t pos = text.find(sep);
    const std::string_view head = text.substr(0, pos);
    // pos + 1 skips the separator itself; on npos, substr(0, npos) has already returned the whole
    // text.
    text = pos == std::string_view::npos ? std::string_view() : text.substr(pos + 1);
    return head;
}

// Least significant byte first: 0x12345678 gives the bytes 78 56 34 12.
std::string crcBytes(uint32_t crc)
{
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<char>((crc >> (8 * k)) & 0xFF);
    return bytes;
}

// Reads the first four bytes back in the order crcBytes wrote them, starting from the highest, so
// 78 56 34 12 gives 0x12345678 again.
uint32_t crcFromBytes(std::string_view bytes)
{
    uint32_t crc = 0;
    for (int k = 3; k >= 0; --k)
        crc = (crc << 8) | static_cast<unsigned char>(bytes[k]);
    return crc;
}

} // namespace

void AppendRecordLine(std::string &text, std::string_view name, std::string_view value)
{
    if (!text.empty())
        text += RecordLineSeparator;
    text.append(name);
    text += TStringList::NameValueSeparator;
    text.append(value);
}

std::vector<std::pair<std::string, std::string>> ParseRecordText(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> lines;
    while (!text.empty()) {
        // A trailing 04 leaves text empty and ends the loop, so it adds no empty line.
        std::string_view line = cutAt(text, RecordLineSeparator);
        const std::string_view name = cutAt(line, TStringList::NameValueSeparator);
        lines.emplace_back(std::string(name), std::string(line));
    }
    return lines;
}

std::string EncodeRecordBlock(std::string_view text, std::string_view key1, std::string_view key2)
{
    // The CRC covers only the plain text, and the frame is enciphered with it, so a block
    // deciphered with other keys fails the check.
    std::string block = crcBytes(Crc32OfString(text));
    block.append(text);
    return CipherString(block, key1, key2, true);
}

std::optional<std::string> DecodeRecordBlock(std::string_view block, std::string_view key1,
                                             std::string_view key2)
{
    // A shorter block cannot even hold the four CRC bytes.
    if (block.size() < 4)
        return std::nullopt;
    std::string plain = CipherString(block, key1, key2, false);
    std::string text = plain.substr(4);
    if (Crc32OfString(text) != crcFromBytes(plain))
        return std::nullopt;
    return text;
}

std::vector<std::string> SplitRecordBlock(std::string_view block)
{
    std::vector<std::string> pieces;
    // 12000 bytes give pieces of 5000, 5000 and 2000.
    for (size_t offset = 0; offset < block.size(); offset += RecordValueSize)
        pieces.emplace_back(block.substr(offset, RecordValueSize));
    return pieces;
}

std::string RecordValueName(int index)
{
    return "data" + std::to_string(index);
}

std::string RowsToString(const std::vector<TStringList> &rows)
{
    std::string result;
    for (const TStringList &row : rows) {
        std::string rowText;
        for (int i = 0; i < row.Count(); ++i) {
            if (i > 0)
                rowText += RowLineSeparator;
            rowText += row.Names(i);
            rowText += RowNameValueSeparator;
            rowText += row.ValueFromIndex(i);
        }
        // A row with no lines is dropped here, because its empty text could not be told apart from
        // a missing row.
        if (rowText.empty())
            continue;
        if (!result.empty())
            result += RowSeparator;
        result += rowText;
    }
    return result;
}

void StringToRows(std::string_view text, std::vector<TStringList> &rows)
{
    while (!text.empty()) {
        std::string_view rowText = cutAt(text, RowSeparator);
        if (rowText.empty())
            continue;
        TStringList &row = rows.emplace_back();
        while (!rowText.empty()) {
            std::string_view pair = cutAt(rowText, RowLineSeparator);
            // A skipped line still leaves the row in rows, even if it ends up empty.
            if (pair.find(RowNameValueSeparator) == std::string_view::npos)
                continue;
            const std::string_view name = cutAt(pair, RowNameValueSeparator);
            if (!pair.empty())
                row.Add(std::string(name) + TStringList::NameValueSeparator + std::string(pair));
        }
    }
}

} // namespace qv
